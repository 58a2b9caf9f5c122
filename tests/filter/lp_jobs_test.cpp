// SPDX-License-Identifier: Apache-2.0
// What `lp` prints: jobs sent as a user sends them, through a private cupsd
// with the driver installed as the package installs it (the three filters,
// the converters, kantero.drv, kantero.types), to a queue made from the
// driver with a network printer played by the test. Every document comes
// from real software on this machine: the sample photographs, the
// converters' samples (cwebp, heif-enc, a MAG writer), a PNG written by
// libpng, a PDF written by Ghostscript, a text that CUPS sets itself. Each
// stream is decoded by kantero-view's reader to the first inked dot, the
// extent of the ink and the ink's share of that extent.
#include <png.h>

#include <string>
#include <vector>

#include "filter/installed_driver.h"
#include "gtest/gtest.h"
#include "printer/print_jobs.h"
#include "support/byte_listener.h"

namespace kantero::testing {
namespace {

// The ink of a page: the box around its inked dots and their share of it.
struct Ink {
  int left = -1, top = -1, width = 0, height = 0;
  double share = 0;  // percent of the box
};

Ink inkOf(const DotPage& page, int firstRow = 0, int lastRow = -1) {
  Ink ink;
  const int rows = lastRow < 0 ? static_cast<int>(page.rows.size()) : lastRow + 1;
  int right = -1, bottom = -1;
  for (int y = firstRow; y < rows; ++y) {
    const std::string& row = page.rows[static_cast<size_t>(y)];
    for (int x = 0; x < static_cast<int>(row.size()) * 8; ++x) {
      if (!dotInked(row, x)) continue;
      if (ink.top < 0) ink.top = y;
      bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      right = std::max(right, x);
    }
  }
  if (ink.top < 0) return ink;
  ink.width = right - ink.left + 1;
  ink.height = bottom - ink.top + 1;
  int64_t dots = 0;
  for (int y = ink.top; y <= bottom; ++y) {
    for (int x = ink.left; x <= right; ++x) dots += dotInked(page.rows[static_cast<size_t>(y)], x);
  }
  ink.share = 100.0 * static_cast<double>(dots) / (static_cast<double>(ink.width) * ink.height);
  return ink;
}

// A black picture of 600 x 400 whose middle half (rows 100 to 299) is 50 %
// transparent, written by libpng: on white paper that band is mid-grey.
std::string writeAlphaBandPng(const TempFolder& folder) {
  std::vector<uint8_t> pixels(size_t{600} * 400 * 4, 0);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x)
      pixels[(size_t{600} * y + x) * 4 + 3] = y >= 100 && y < 300 ? 128 : 255;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 600;
  image.height = 400;
  image.format = PNG_FORMAT_RGBA;
  const std::string path = folder.file("alpha-band.png");
  EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
  return path;
}

const char kHeaderAndFooter[] =
    "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
    "newpath 36 796 moveto 523 0 rlineto 0 10 rlineto -523 0 rlineto closepath fill\n"
    "newpath 36 36 moveto 523 0 rlineto 0 10 rlineto -523 0 rlineto closepath fill\n"
    "/Helvetica findfont 24 scalefont setfont 72 400 moveto (Body) show\nshowpage\n";

class LpJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root";
    for (const char* tool : {"cupsd", "lpadmin", "lp", "lpstat", "gs"}) {
      if (findTool(tool).empty()) GTEST_SKIP() << tool << " is missing (Debian: cups, ghostscript)";
    }
    const std::vector<std::string> programs = driverPrograms();
    spooler_ = std::make_unique<PrivateSpooler>(
        SpoolerAdditions{programs[0],
                         KANTERO_DRIVER_FILE,
                         std::vector<std::string>(programs.begin() + 1, programs.end()),
                         {KANTERO_MIME_TYPES_FILE}});
    ASSERT_EQ(spooler_->problem(), "");
    RunResult added =
        spooler_->tool("lpadmin", {"-p", "kantero", "-E", "-v",
                                   "socket://127.0.0.1:" + std::to_string(printer_.port()), "-m",
                                   "drv:///kantero.drv/kantero-300dpi.ppd"});
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err << spooler_->log();
    // cupsd runs the filters as lp: the documents must be readable to it.
    chmod(folder_.path().c_str(), 0755);
  }

  // lp's job of the document with the options; the stream the printer got,
  // or nullopt when none came (the job is complete by then).
  std::optional<std::string> print(const std::string& document,
                                   const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"-d", "kantero"};
    for (const std::string& option : options) {
      arguments.push_back("-o");
      arguments.push_back(option);
    }
    arguments.push_back(document);
    RunResult sent = spooler_->tool("lp", arguments);
    EXPECT_EQ(sent.exitCode, 0) << sent.out << sent.err;
    // Until CUPS is done with it: completed, or stopped by a filter's error.
    const double deadline = monotonicSeconds() + 120;
    for (;;) {
      const std::string open =
          spooler_->tool("lpstat", {"-l", "-W", "not-completed", "-o", "kantero"}).out;
      if (open.empty() || open.find("job-completed-with-errors") != std::string::npos) break;
      if (monotonicSeconds() > deadline) break;
      pauseMilliseconds(50);
    }
    if (!printer_.waitForConnections(jobs_ + 1, 5)) return std::nullopt;
    ++jobs_;
    return printer_.received().back();
  }

  std::unique_ptr<PrivateSpooler> spooler_;
  ByteListener printer_;
  TempFolder folder_;
  size_t jobs_ = 0;
};

TEST_F(LpJobsTest, EachDocumentPrintsInPlaceUprightWholeAndAsDarkAsItIs) {
  folder_.write("page.ps", kHeaderAndFooter);
  RunResult pdf = runProgram(findTool("gs"),
                             {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                              "-sOutputFile=" + folder_.file("page.pdf"), folder_.file("page.ps")});
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  folder_.write("note.txt", "hello\n");
  const std::string photo = sourceFolder() + "/samples/sunset_by_Aitzol_Berasategi_4272x2848.jpg";
  struct Job {
    const char* name;
    std::string document;
    std::vector<std::string> options;
    Ink expected;  // the box exactly, the share within `tolerance` points
    double tolerance;
  };
  const Job jobs[] = {
      // kantero's layout: the photograph fills A4's 2400 dots across, at the
      // top; its picture is 56 % dark.
      {"photograph", photo, {}, {0, 0, 2400, 1600, 55.9}, 0.5},
      // Half that size, centred across.
      {"photograph at scaling=50", photo, {"scaling=50"}, {600, 0, 1200, 800, 55.9}, 0.5},
      {"photograph on a postcard", photo, {"media=Postcard"}, {0, 0, 1100, 733, 55.9}, 0.5},
      // Stored 1200 x 1800 with EXIF orientation 6: printed upright, wide.
      {"EXIF-rotated JPEG",
       samplesFolder() + "/jpeg/exif-orientation-examples/Landscape_6.jpg",
       {},
       {0, 0, 2400, 1600, 56.2},
       0.5},
      // Black with a half-transparent band over half its height: the band
      // prints half its dots (checked on its own below), the rest all.
      {"PNG with a 50 % alpha band", writeAlphaBandPng(folder_), {}, {0, 0, 2400, 1600, 75.0}, 0.5},
      {"WebP", samplesFolder() + "/webp/cwebp_lossy.webp", {}, {0, 0, 2400, 1691, 50.2}, 0.5},
      {"HEIC", samplesFolder() + "/heif/heif-enc_lossless.heic", {}, {0, 0, 2400, 1800, 51.4}, 0.5},
      // 640 x 200 of 200 lines: rows doubled to 640 x 400.
      {"MAG",
       samplesFolder() + "/mag/synth_xv_16c_640x200_200line.mag",
       {},
       {0, 0, 2400, 1500, 49.2},
       0.5},
      // Fitted into the printable area: the header's and the footer's bars
      // 12.7 mm from the edges both print, 132 rows inside the area.
      {"A4 PDF with header and footer at 12.7 mm",
       folder_.file("page.pdf"),
       {},
       {237, 132, 1926, 2836, 2.7},
       0.3},
      // CUPS sets a text within the printable area itself: not scaled.
      {"text", folder_.file("note.txt"), {}, {4, 6, 142, 37, 25.3}, 1.0},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    const std::optional<std::string> stream = print(job.document, job.options);
    ASSERT_TRUE(stream) << spooler_->jobs("kantero") << spooler_->log();
    const DecodedStream decoded = decodeStream(*stream, 2504);
    ASSERT_FALSE(decoded.summary.error) << decoded.summary.error->message;
    ASSERT_EQ(decoded.pages.size(), 1u);
    EXPECT_TRUE(decoded.pages[0].ejected);
    const Ink ink = inkOf(decoded.pages[0]);
    EXPECT_EQ(ink.left, job.expected.left);
    EXPECT_EQ(ink.top, job.expected.top);
    EXPECT_EQ(ink.width, job.expected.width);
    EXPECT_EQ(ink.height, job.expected.height);
    EXPECT_NEAR(ink.share, job.expected.share, job.tolerance);
    if (std::string(job.name) == "PNG with a 50 % alpha band") {
      // Rows 100..299 of 400 are rows 400..1199 of 1600.
      EXPECT_NEAR(inkOf(decoded.pages[0], 410, 1189).share, 50.0, 1.0);
      EXPECT_NEAR(inkOf(decoded.pages[0], 0, 389).share, 100.0, 0.1);
    }
  }
  const std::string completed =
      spooler_->tool("lpstat", {"-l", "-W", "completed", "-o", "kantero"}).out;
  EXPECT_EQ(completed.find("with-errors"), std::string::npos) << completed;
}

// A picture job prints the very stream kantero prints for the same file
// with the same settings (the driver's Density 3 is kantero's -g1).
TEST_F(LpJobsTest, PictureJobIsKanterosStreamForTheFile) {
  const std::string photo = samplesFolder() + "/jpeg/exif-orientation-examples/Landscape_6.jpg";
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> kantero;
  };
  const Case cases[] = {
      {{}, {"-g1"}},
      {{"Dither=ErrorDiffusion", "media=B5"}, {"-d4", "-g1", "-p3"}},
      {{"print-quality=3", "scaling=50"}, {"-d0", "-g1", "-x1200", "-o600,0"}},
  };
  std::string threshold;
  for (int i = 0; i < 64; ++i) threshold += "32 ";
  for (const Case& c : cases) {
    std::string asked;
    for (const std::string& option : c.kantero) asked += option + " ";
    SCOPED_TRACE(asked);
    const std::optional<std::string> stream = print(photo, c.options);
    ASSERT_TRUE(stream) << spooler_->jobs("kantero") << spooler_->log();
    TempFolder folder;
    folder.write("PHOTO.jpg", readFile(photo));
    folder.write("PHOTO.dth", threshold);
    std::vector<std::string> arguments = c.kantero;
    arguments.push_back("PHOTO.jpg");
    RunResult r =
        runProgram(kanteroProgram(), arguments, printerOptions(folder.file("out.prn"), folder));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(*stream == folder.read("out.prn"));
  }
}

// A picture kantero cannot read stops the job with the converter's reason
// as its state, and no byte reaches the printer.
TEST_F(LpJobsTest, PictureKanteroCannotReadFailsTheJobWithItsReason) {
  EXPECT_FALSE(print(samplesFolder() + "/webp/damaged_cut.webp", {}));
  const std::string listed = spooler_->tool("lpstat", {"-l", "-W", "all", "-o", "kantero"}).out;
  EXPECT_NE(listed.find("Status: WEBP_ZUNO.EXE: "), std::string::npos) << listed;
  EXPECT_NE(listed.find(": file ends inside the picture data"), std::string::npos) << listed;
  EXPECT_NE(listed.find("job-completed-with-errors"), std::string::npos) << listed;
  EXPECT_TRUE(printer_.received().empty());
}

}  // namespace
}  // namespace kantero::testing
