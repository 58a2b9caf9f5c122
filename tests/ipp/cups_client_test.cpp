// SPDX-License-Identifier: Apache-2.0
// A real client: a private CUPS spooler with an IPP Everywhere queue made
// by lpadmin -m everywhere from the printer application's own attributes,
// printing a two-page PDF (which CUPS turns into Apple raster) and a
// photograph (which it passes on as JPEG) at print-quality 3, 4 and 5:
// the only option of the application's that crosses such a queue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ipp/picture_filter_run.h"
#include "support/printed_stream.h"
#include "support/printer_application.h"
#include "support/private_spooler.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

// Two A4 pages, each a grey rectangle in the middle (60 % dark, then a
// quarter) under a line of text. (Error diffusion turns an even half grey
// into a checkerboard, which repeats every 8 dots as a matrix does.)
constexpr const char* kTwoPages =
    "%!PS\n"
    "<< /PageSize [595 842] >> setpagedevice\n"
    "/Helvetica findfont 24 scalefont setfont\n"
    "0.4 setgray 100 300 395 300 rectfill 0 setgray 100 650 moveto (kantero, page 1) show\n"
    "showpage\n"
    "0.75 setgray 100 300 395 300 rectfill 0 setgray 100 650 moveto (kantero, page 2) show\n"
    "showpage\n";

enum class Method { kUniform, kEightPeriodic, kNeither };

// How the dots of a square of 64 x 64 dots in the rectangle's middle fall:
// all alike (a threshold), repeating every 8 dots both ways (an 8 x 8
// matrix, Knuth's), or neither (error diffusion). The rectangle's middle
// lies at (1239, 1633) on the sheet at 300 dpi, the printed area starts
// 40 dots in and 203 down.
Method methodIn(const PrintedPage& page) {
  auto dot = [&](int x, int y) -> int {
    const int row = y - std::max(page.verticalOffset, 0);
    if (row < 0 || row >= static_cast<int>(page.rows.size())) return 0;
    const Bytes& dots = page.rows[static_cast<size_t>(row)].dots;
    const int shifted = x - page.rows[static_cast<size_t>(row)].offsetX;
    if (shifted < 0 || shifted / 8 >= static_cast<int>(dots.size())) return 0;
    return (dots[static_cast<size_t>(shifted / 8)] >> (7 - shifted % 8)) & 1;
  };
  const int left = 1239 - 40 - 32, top = 1633 - 203 - 32;
  bool uniform = true, periodic = true;
  const int first = dot(left, top);
  for (int y = top; y < top + 64; ++y) {
    for (int x = left; x < left + 64; ++x) {
      if (dot(x, y) != first) uniform = false;
      if (dot(x, y) != dot(left + (x - left) % 8, top + (y - top) % 8)) periodic = false;
    }
  }
  if (uniform) return Method::kUniform;
  return periodic ? Method::kEightPeriodic : Method::kNeither;
}

struct Quality {
  const char* value;
  Method method;                           // of the PDF's pages
  std::vector<std::string> kanteroDither;  // what kantero is given for the photograph
  // The photo halftone, which kantero's command line does not offer: the
  // photograph as the CUPS picture filter prints it with these options.
  const char* pictureFilterOptions;
};

const Quality kQualities[] = {
    {"3", Method::kUniform, {"-d0"}, nullptr},
    {"4", Method::kEightPeriodic, {"-d1"}, nullptr},
    {"5", Method::kNeither, {}, "Dither=Photo"},
};

class CupsClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.problem().empty()) << app_.problem();
    ASSERT_TRUE(spooler_.problem().empty()) << spooler_.problem();
    ASSERT_EQ(app_.addPrinter("kantero", "kantero_300dpi", app_.outDevice()), "");
    const RunResult made = spooler_.tool(
        "lpadmin", {"-p", "everywhere", "-E", "-v", app_.uri("kantero"), "-m", "everywhere"});
    ASSERT_EQ(made.exitCode, 0) << describeRun(made) << spooler_.log();
  }

  // Prints file on the queue as job `title` and gives what the printer got.
  std::string printed(const std::string& file, const std::string& title,
                      const std::string& quality) {
    const RunResult lp = spooler_.tool(
        "lp", {"-d", "everywhere", "-t", title, "-o", "print-quality=" + quality, file});
    EXPECT_EQ(lp.exitCode, 0) << describeRun(lp);
    const double deadline = monotonicSeconds() + 120;
    while (!spooler_.tool("lpstat", {"-o", "everywhere"}).out.empty()) {
      if (monotonicSeconds() > deadline) {
        ADD_FAILURE() << "the job did not end: " << spooler_.jobs("everywhere") << spooler_.log();
        break;
      }
      pauseMilliseconds(100);
    }
    return app_.printed(title);
  }

  PrinterApplication app_;
  PrivateSpooler spooler_;
};

TEST_F(CupsClient, ATwoPagePdfPrintsTwoPagesWithTheMethodOfItsQuality) {
  TempFolder folder;
  folder.write("two.ps", kTwoPages);
  const RunResult gs =
      runProgram("/usr/bin/gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                                 "-sOutputFile=" + folder.file("two.pdf"), folder.file("two.ps")});
  ASSERT_EQ(gs.exitCode, 0) << describeRun(gs);
  for (const Quality& q : kQualities) {
    SCOPED_TRACE(std::string("print-quality ") + q.value);
    const std::string title = std::string("pdf-") + q.value;
    const std::string stream = printed(folder.file("two.pdf"), title, q.value);
    ASSERT_FALSE(stream.empty()) << app_.logTail();
    // kantero-view reads the stream through, two pages.
    const RunResult view =
        runProgram(binFolder() + "/kantero-view", {"-S", app_.outFolder() + "/" + title + ".prn"});
    EXPECT_EQ(view.exitCode, 0) << describeRun(view);
    EXPECT_NE(view.out.find("pages: 2"), std::string::npos) << view.out;
    const std::vector<PrintedPage> pages = readPages(stream);
    ASSERT_EQ(pages.size(), 2u);
    for (const PrintedPage& page : pages) {
      EXPECT_EQ(page.error, "");
      EXPECT_EQ(methodIn(page), q.method);
    }
  }
}

TEST_F(CupsClient, APhotographPrintsAsKanteroPrintsItWithTheMethodOfItsQuality) {
  const std::string photo = sourceFolder() + "/samples/sunset_by_Aitzol_Berasategi_4272x2848.jpg";
  for (const Quality& q : kQualities) {
    SCOPED_TRACE(std::string("print-quality ") + q.value);
    const std::string got = printed(photo, std::string("photo-") + q.value, q.value);
    if (q.pictureFilterOptions != nullptr) {
      const RunResult filter = runPictureFilter(photo, "image/jpeg", q.pictureFilterOptions);
      ASSERT_EQ(filter.exitCode, 0) << describeRun(filter);
      ASSERT_FALSE(got.empty()) << app_.logTail();
      EXPECT_TRUE(got == filter.out) << "printed differently from picturetokantero";
      continue;
    }
    // kantero's own run; -d0 with a matrix of the middle level everywhere
    // is the threshold, -g1 the printer's default density.
    TempFolder folder;
    mkdir(folder.file("tmp").c_str(), 0700);
    writeFile(folder.file("photo.jpg"), readFile(photo));
    std::string matrix;
    for (int i = 0; i < 64; ++i) matrix += "32 ";
    folder.write("photo.dth", matrix);
    std::vector<std::string> arguments = q.kanteroDither;
    arguments.push_back("-g1");
    arguments.push_back("photo.jpg");
    const RunResult r =
        runProgram(kanteroProgram(), arguments,
                   kanteroOptions(folder.path(), folder.file("kantero.prn"), folder.file("tmp")));
    ASSERT_EQ(r.exitCode, 0) << describeRun(r);
    ASSERT_FALSE(got.empty()) << app_.logTail();
    EXPECT_TRUE(got == folder.read("kantero.prn"));
  }
}

}  // namespace
}  // namespace kantero::testing
