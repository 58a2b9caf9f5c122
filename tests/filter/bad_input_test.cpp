// SPDX-License-Identifier: Apache-2.0
// What the filter does with input it cannot print, with oversized pages,
// with the job's options and the PPD's defaults, and when the job is
// cancelled.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "filter/filter_support.h"
#include "gtest/gtest.h"
#include "support/bytes.h"
#include "support/printer_commands.h"
#include "support/process.h"

namespace kantero::testing {
namespace {

RasterPage pageInNoColourOrder() {
  RasterPage page = greyPage(8, 2, std::string(16, '\0'));
  page.colourOrder = 1382110002;
  return page;
}

RasterPage pageWithCopies(unsigned copies) {
  RasterPage page = greyPage(8, 2, std::string(16, '\0'));
  page.copies = copies;
  return page;
}

RasterPage rgbPage() {
  RasterPage page = greyPage(10, 4, std::string(10 * 4 * 3, '\x80'));
  page.colourSpace = CUPS_CSPACE_RGB;
  page.bitsPerPixel = 24;
  page.bytesPerLine = 30;
  return page;
}

RasterPage oneBitPage() {
  RasterPage page = greyPage(16, 4, std::string(2 * 4, '\x55'));
  page.colourSpace = CUPS_CSPACE_K;
  page.bitsPerColor = 1;
  page.bitsPerPixel = 1;
  page.bytesPerLine = 2;
  return page;
}

// Each case: ERROR: and exit status 1, at once (the limit only catches a
// hang), a PAGE: line for each page before the fault and none for the page
// at fault, and on standard output the stream of the pages before the
// fault, sent whole, then at most the page at fault as far as it went,
// ejected: a prefix of what the whole good stream gives, and an eject.
TEST(BadRasterInput, EachGivesAnErrorLineAndStatusOneAndNothingAfterIt) {
  const RasterPage good = greyPage(64, 30, bandedGrey(64, 30, 0));
  const std::string onePage = rasterStream({good});
  const std::string twoPages = rasterStream({good, good});
  const std::string goodStream = runFilter(twoPages).out;
  ASSERT_EQ(goodStream.substr(0, 2), kReset);

  std::string garbageHeader(4, '\0');
  garbageHeader += std::string(1796, '\x7f');
  struct Case {
    const char* name;
    std::string raster;
    const char* says;  // a piece of the ERROR: line
    int pagesBefore;   // complete pages on standard output before the fault
    bool faultBegun;   // the page at fault was begun, and is ejected
  };
  const std::vector<Case> cases = {
      {"empty input", "", "empty", 0, false},
      {"no raster at all", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n", "no CUPS raster stream", 0, false},
      {"sync word only", onePage.substr(0, 4), "holds no page", 0, false},
      {"cut inside the first header", onePage.substr(0, 900), "cut off inside the header of page 1",
       0, false},
      {"cut inside the first page's rows", onePage.substr(0, onePage.size() - 40),
       "page 1 ends after row", 0, true},
      {"cut inside the second header", twoPages.substr(0, onePage.size() + 900),
       "cut off inside the header of page 2, which is not printed", 1, false},
      {"cut inside the second page's rows", twoPages.substr(0, twoPages.size() - 40),
       "page 2 ends after row", 1, true},
      {"garbage header after the first page", onePage + garbageHeader.substr(4),
       "damaged after page 1", 1, false},
      {"RGB page", rasterStream({rgbPage()}), "not 8-bit grey", 0, false},
      {"1-bit page", rasterStream({oneBitPage()}), "not 8-bit grey", 0, false},
      {"grey page after a good one", rasterStream({good, rgbPage()}), "cannot print page 2", 1,
       false},
      {"colour order that names none", rasterStream({pageInNoColourOrder()}),
       "colour order 1382110002", 0, false},
      {"a million copies", rasterStream({pageWithCopies(1000000)}), "1000000 copies", 0, false},
      {"page of no dots", rasterStream({greyPage(0, 5, "")}), "first page header is damaged", 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runFilter(c.raster);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    for (int page = 1; page <= 2; ++page) {
      EXPECT_EQ(r.err.find("PAGE: " + std::to_string(page) + " ") != std::string::npos,
                page <= c.pagesBefore)
          << r.err;
    }
    std::string sent = r.out;
    if (c.faultBegun) {
      ASSERT_TRUE(endsWith(sent, kEject));
      sent.resize(sent.size() - kEject.size());
    }
    EXPECT_EQ(goodStream.compare(0, sent.size(), sent), 0) << "not a prefix of the good stream";
    const DecodedStream decoded = decodeStream(r.out, 64);
    EXPECT_EQ(decoded.summary.pages, c.pagesBefore + (c.faultBegun ? 1 : 0));
    for (int page = 0; page < c.pagesBefore; ++page) {
      EXPECT_EQ(decoded.pages[page].rows.size(), 30u) << "page " << page + 1 << " sent whole";
    }
    if (c.pagesBefore == 0 && !c.faultBegun) {
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(BadRasterInput, MissingFileIsNamedInTheError) {
  RunResult r = runProgram(filterProgram(), {"1", "user", "title", "1", "", "/no/such/file.ras"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ERROR: cannot open the raster file /no/such/file.ras: No such file"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

// CUPS starts a filter with five arguments, or six with the file: any
// other count is no job.
TEST(BadRasterInput, WrongArgumentCountShowsTheUsage) {
  const std::vector<std::vector<std::string>> wrong = {
      {"1", "user"},
      {"1", "user", "title", "1"},
      {"1", "user", "title", "1", "", "job.ras", "more"},
  };
  for (const std::vector<std::string>& arguments : wrong) {
    RunResult r = runProgram(filterProgram(), arguments);
    EXPECT_EQ(r.exitCode, 1) << arguments.size() << " arguments";
    EXPECT_NE(r.err.find("Usage: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// A page larger than the printer's is cut to 2500 dots and 3800 rows, with
// a warning that says what is left out; the job still prints.
TEST(OversizedPage, IsCutToThePrintersPageWithAWarning) {
  struct Case {
    unsigned width, height;
    const char* warning;
    int printedWidth, printedRows;
  };
  for (const Case& c : {Case{2700, 20, "the right 200 dots are left out", 2500, 20},
                        Case{40, 3900, "the bottom 100 rows are left out", 40, 3800}}) {
    SCOPED_TRACE(c.warning);
    // Black everywhere, so that every row is sent.
    RasterPage big = greyPage(c.width, c.height, std::string(size_t{c.width} * c.height, '\0'));
    RunResult r = runFilter(rasterStream({big, greyPage(8, 2, std::string(16, '\0'))}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("WARNING: page 1 is ")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    const DecodedStream decoded = decodeStream(r.out, 2504);
    ASSERT_EQ(decoded.pages.size(), 2u) << "the page after the cut one is read from its start";
    EXPECT_EQ(decoded.pages[0].width, c.printedWidth + (8 - c.printedWidth % 8) % 8);
    EXPECT_EQ(static_cast<int>(decoded.pages[0].rows.size()), c.printedRows);
    EXPECT_EQ(decoded.pages[1].rows.size(), 2u);
  }
}

// K pages (255 full ink) print as the same picture in W (255 white).
TEST(GreyRaster, InkSpaceKPrintsAsTheInvertedWhiteSpace) {
  const std::string grey = bandedGrey(120, 40, 3);
  std::string ink = grey;
  for (char& b : ink) b = static_cast<char>(255 - static_cast<unsigned char>(b));
  RasterPage k = greyPage(120, 40, ink);
  k.colourSpace = CUPS_CSPACE_K;
  RasterPage sgray = greyPage(120, 40, grey);
  sgray.colourSpace = CUPS_CSPACE_SW;
  const std::string w = runFilter(rasterStream({greyPage(120, 40, grey)})).out;
  EXPECT_EQ(runFilter(rasterStream({k})).out, w);
  EXPECT_EQ(runFilter(rasterStream({sgray})).out, w);
}

// The PPD's defaults count where the job names no option, the job's options
// override them, and a value that is no choice keeps the default with a
// warning.
TEST(FilterOptions, PpdDefaultsAndJobOptions) {
  if (access("/usr/bin/ppdc", X_OK) != 0) GTEST_SKIP() << "ppdc is missing (Debian: cups-ppdc)";
  TempFolder folder;
  RunResult compiled = runProgram("/usr/bin/ppdc", {"-d", folder.path(), KANTERO_DRIVER_FILE});
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  std::string ppd = folder.read("kantero-300dpi.ppd");
  ASSERT_NE(ppd.find("*DefaultDither: Knuth\n"), std::string::npos);
  ASSERT_NE(ppd.find("*DefaultDensity: 3\n"), std::string::npos);
  folder.write("standard.ppd", ppd);
  std::string changed = ppd;
  changed.replace(changed.find("*DefaultDither: Knuth"), 21, "*DefaultDither: Bayer");
  changed.replace(changed.find("*DefaultDensity: 3"), 18, "*DefaultDensity: 7");
  folder.write("changed.ppd", changed);

  const std::string raster = rasterStream({greyPage(200, 60, bandedGrey(200, 60, 2))});
  auto stream = [&](const std::string& options, const std::string& ppdFile) {
    RunResult r = runFilter(raster, options, ppdFile.empty() ? "" : folder.file(ppdFile));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
    return r.out;
  };
  const std::string builtIn = stream("", "");
  EXPECT_EQ(builtIn, stream("Dither=Knuth Density=3", ""));
  EXPECT_EQ(builtIn, stream("", "standard.ppd"));
  EXPECT_NE(builtIn, stream("Density=4", ""));
  // The ends of the range are choices too (no warning).
  EXPECT_NE(builtIn, stream("Density=1", ""));
  EXPECT_NE(builtIn, stream("Density=10", ""));
  EXPECT_NE(builtIn, stream("Dither=Spiral", ""));
  EXPECT_EQ(stream("", "changed.ppd"), stream("Dither=Bayer Density=7", ""));
  EXPECT_EQ(stream("Dither=ErrorDiffusion", "changed.ppd"),
            stream("Dither=ErrorDiffusion Density=7", ""));
  EXPECT_EQ(stream("Density=2 Dither=Knuth", "changed.ppd"), stream("Density=2", ""));

  struct Wrong {
    const char* options;
    const char* warning;
  };
  for (Wrong w : {Wrong{"Dither=Floyd", "Dither=Floyd is no choice of this printer; Bayer"},
                  Wrong{"Density=11", "Density=11 is no choice of this printer; 7"},
                  Wrong{"Density=3x", "Density=3x is no choice"}}) {
    SCOPED_TRACE(w.options);
    RunResult r = runFilter(raster, w.options, folder.file("changed.ppd"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find(std::string("WARNING: ") + w.warning), std::string::npos) << r.err;
    EXPECT_EQ(r.out, stream("", "changed.ppd"));
  }
  // The print quality a client asks for names the halftone, unless the
  // job names a Dither itself; a queue's changed default quality counts
  // when its Dither default is the driver's own.
  std::string quality = ppd;
  quality.replace(quality.find("*DefaultcupsPrintQuality: Normal"), 32,
                  "*DefaultcupsPrintQuality: High");
  folder.write("quality.ppd", quality);
  EXPECT_EQ(stream("cupsPrintQuality=Draft", ""), stream("Dither=Threshold", ""));
  EXPECT_EQ(stream("print-quality=5", ""), stream("Dither=Photo", ""));
  EXPECT_EQ(stream("cupsPrintQuality=Normal", "changed.ppd"), stream("Density=7", ""));
  EXPECT_EQ(stream("print-quality=3 Dither=Spiral", ""), stream("Dither=Spiral", ""));
  EXPECT_EQ(stream("", "quality.ppd"), stream("Dither=Photo", ""));

  RunResult missing = runFilter(raster, "", folder.file("no-such.ppd"));
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("WARNING: cannot read the PPD file " + folder.file("no-such.ppd")),
            std::string::npos)
      << missing.err;
  EXPECT_EQ(missing.out, builtIn);
}

// SIGTERM (a cancelled job) while the filter waits for the next rows: it
// stops there, ejects the page it began, says so and exits 0.
TEST(CancelledJob, StopsWithinARowAndEjectsThePage) {
  TempFolder folder;
  const std::string fifo = folder.file("job.ras");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string raster =
      rasterStream({greyPage(400, 3000, std::string(size_t{400} * 3000, '\0'))}, CUPS_RASTER_WRITE);
  RunOptions options;
  options.environment["PPD"] = std::nullopt;
  RunningProgram filter(filterProgram(), {"1", "user", "title", "1", "Dither=ErrorDiffusion", fifo},
                        options);
  int fd = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // The header and about a third of the rows, then the stream waits.
  const size_t part = raster.size() / 3;
  ASSERT_EQ(write(fd, raster.data(), part), static_cast<ssize_t>(part));
  ASSERT_TRUE(filter.waitForError("INFO: printing page 1")) << filter.err();
  pauseMilliseconds(200);
  filter.signal(SIGTERM);
  RunResult r = filter.finish(10);
  close(fd);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("INFO: the job was cancelled"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("PAGE:"), std::string::npos) << r.err;
  EXPECT_TRUE(endsWith(r.out, kEject));
  const DecodedStream decoded = decodeStream(r.out, 400);
  ASSERT_FALSE(decoded.summary.error) << decoded.summary.error->message;
  ASSERT_EQ(decoded.pages.size(), 1u);
  EXPECT_GT(decoded.pages[0].rows.size(), 100u);
  EXPECT_LT(decoded.pages[0].rows.size(), 3000u);
}

// SIGTERM while the filter works through a long job read from a file: it
// stops between two rows of the page in progress (the file never makes it
// wait), ejects that page and prints no further one.
TEST(CancelledJob, StopsBetweenRowsOfALongJob) {
  const std::vector<RasterPage> pages(20, greyPage(1600, 2000, bandedGrey(1600, 2000, 0)));
  TempFolder folder;
  folder.write("job.ras", rasterStream(pages));
  RunOptions options;
  options.environment["PPD"] = std::nullopt;
  RunningProgram filter(
      filterProgram(), {"1", "user", "title", "1", "Dither=ErrorDiffusion", folder.file("job.ras")},
      options);
  // The first page is out: the filter is inside a later one.
  ASSERT_TRUE(filter.waitForError("PAGE: 1 1")) << filter.err();
  filter.signal(SIGTERM);
  RunResult r = filter.finish(20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("INFO: the job was cancelled; page "), std::string::npos) << r.err;
  EXPECT_TRUE(endsWith(r.out, kEject));
  const DecodedStream decoded = decodeStream(r.out, 1600);
  ASSERT_FALSE(decoded.summary.error) << decoded.summary.error->message;
  EXPECT_GE(decoded.pages.size(), 2u);
  EXPECT_LT(decoded.pages.size(), pages.size());
  EXPECT_EQ(decoded.summary.commands.reset, 1);
}

// Each filter of the driver that prints, run by bash on a job that makes
// far more printer bytes than a pipe holds: rastertokantero on a raster
// file, picturetokantero on a photograph of 50 copies.
struct PrintingFilter {
  const char* name;
  std::string command;  // program and arguments, before the output's redirection
  std::map<std::string, std::optional<std::string>> environment;
};

std::vector<PrintingFilter> printingFilters(const TempFolder& folder) {
  return {
      {"rastertokantero",
       filterProgram() + " 1 u t 1 Dither=ErrorDiffusion " + folder.file("job.ras"),
       {{"PPD", std::nullopt}}},
      {"picturetokantero",
       binFolder() + "/picturetokantero 1 u t 50 '' " + samplesFolder() +
           "/jpeg/libjpeg-turbo/testorig.jpg",
       {{"PPD", std::nullopt}, {"CONTENT_TYPE", "image/jpeg"}}},
  };
}

// SIGTERM while the printer (standard output, a pipe) takes nothing more:
// the job does not wait for it, but ends at once as cancelled, with no page
// reported that did not go out whole.
TEST(CancelledJob, EndsAtOnceWhileThePrinterDoesNotRead) {
  TempFolder folder;
  folder.write("job.ras", rasterStream({greyPage(2000, 2000, bandedGrey(2000, 2000, 0))}));
  for (const PrintingFilter& each : printingFilters(folder)) {
    SCOPED_TRACE(each.name);
    const std::string fifo = folder.file(std::string("printer-") + each.name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The printer's end, held open and never read.
    const int printer = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(printer, 0);
    RunOptions options;
    options.environment = each.environment;
    RunningProgram filter("/bin/bash", {"-c", "exec " + each.command + " > " + fifo}, options);
    ASSERT_TRUE(filter.waitForError("INFO: printing ")) << filter.err();
    // The pipe fills up; then the filter waits for the printer.
    int queued = 0;
    for (int i = 0; i < 500 && queued < 60000; ++i) {
      pauseMilliseconds(20);
      ioctl(printer, FIONREAD, &queued);
    }
    ASSERT_GE(queued, 60000);
    pauseMilliseconds(100);
    ASSERT_TRUE(filter.running());
    const double cancelled = monotonicSeconds();
    filter.signal(SIGTERM);
    RunResult r = filter.finish(10);
    const double took = monotonicSeconds() - cancelled;
    close(printer);
    EXPECT_FALSE(r.timedOut) << "the filter waited for a printer that does not read";
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("INFO: the job was cancelled"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("PAGE:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  }
}

// SIGTERM while picturetokantero still reads its picture from standard
// input, which goes on without ending: it stops reading, sends nothing and
// ends as cancelled.
TEST(CancelledJob, PictureFilterStopsReadingStandardInput) {
  TempFolder folder;
  const std::string fifo = folder.file("document");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunOptions options;
  options.environment["PPD"] = std::nullopt;
  options.environment["CONTENT_TYPE"] = "image/jpeg";
  RunningProgram filter("/bin/bash",
                        {"-c", "exec " + binFolder() + "/picturetokantero 1 u t 1 '' < " + fifo},
                        options);
  const int document = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(document, 0);
  const std::string photo = readFile(samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg");
  ASSERT_EQ(write(document, photo.data(), 2000), 2000);
  pauseMilliseconds(300);
  ASSERT_TRUE(filter.running());
  filter.signal(SIGTERM);
  RunResult r = filter.finish(10);
  close(document);
  EXPECT_FALSE(r.timedOut) << "the filter went on reading a cancelled job's picture";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("INFO: the job was cancelled"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// SIGTERM while the copies of a page go out (a job of 60 copies whose
// page header asks for them): the copy in progress ends and no further one
// starts. The copies are made from memory, without
// reading the stream, so only the filter's own question before each copy
// stops them. (Bayer's checkerboard of grey 128 packs into runs, so that no
// row's data holds the bytes of an eject.)
TEST(CancelledJob, StopsBetweenTheCopiesOfAPage) {
  RasterPage page = greyPage(1600, 1000, std::string(size_t{1600} * 1000, '\x80'));
  page.copies = 60;
  TempFolder folder;
  folder.write("job.ras", rasterStream({page}));
  RunOptions options;
  options.environment["PPD"] = std::nullopt;
  RunningProgram filter(filterProgram(),
                        {"1", "user", "title", "60", "Dither=Bayer", folder.file("job.ras")},
                        options);
  // The first copy is out; the pipe holds only a few more.
  ASSERT_TRUE(filter.waitForOutput(kEject)) << filter.err();
  filter.signal(SIGTERM);
  RunResult r = filter.finish(20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("INFO: the job was cancelled; page 1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("PAGE:"), std::string::npos) << r.err;
  EXPECT_TRUE(endsWith(r.out, kEject));
  const DecodedStream decoded = decodeStream(r.out, 1600);
  ASSERT_FALSE(decoded.summary.error) << decoded.summary.error->message;
  EXPECT_GE(decoded.pages.size(), 1u);
  EXPECT_LT(decoded.pages.size(), 30u);
}

// A printer that goes away (the reader of standard output gone) is an
// error, not a crash by SIGPIPE; so is a standard output that is closed.
TEST(ClosedPrinter, IsAnErrorLine) {
  // Far more than a pipe holds, so that the filter still writes when the
  // reader has gone.
  const std::vector<RasterPage> pages(20,
                                      greyPage(800, 2000, std::string(size_t{800} * 2000, '\0')));
  TempFolder folder;
  folder.write("job.ras", rasterStream(pages));
  for (const PrintingFilter& each : printingFilters(folder)) {
    SCOPED_TRACE(each.name);
    RunOptions options;
    options.environment = each.environment;
    RunResult r = runProgram(
        "/bin/bash", {"-c", each.command + " | head -c 100 >/dev/null; exit ${PIPESTATUS[0]}"},
        options);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR: the printer did not take all the data"), std::string::npos)
        << r.err;
    // No standard output at all: no page is printed into nothing.
    RunResult closed = runProgram("/bin/bash", {"-c", each.command + " >&-"}, options);
    EXPECT_EQ(closed.exitCode, 1) << closed.err;
    EXPECT_NE(closed.err.find("ERROR: the printer cannot be used: standard output: "),
              std::string::npos)
        << closed.err;
    EXPECT_EQ(closed.err.find("PAGE:"), std::string::npos) << closed.err;
  }
}

}  // namespace
}  // namespace kantero::testing
