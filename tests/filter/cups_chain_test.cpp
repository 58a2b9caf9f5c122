// SPDX-License-Identifier: Apache-2.0
// The driver as CUPS uses it: ppdc compiles kantero.drv, cupstestppd
// passes every model, cupsfilter runs the whole chain (kanterofit, pdftopdf
// and Ghostscript into rastertokantero for a PDF, picturetokantero for a
// picture) and a private cupsd prints jobs through a queue made from the
// driver to a network printer played by the test. What the printer gets is
// decoded by kantero-view's reader and checked against the raster pages
// CUPS made, or against picturetokantero run on its own.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "filter/installed_driver.h"
#include "gtest/gtest.h"
#include "halftone/dot_size_calibration.h"
#include "support/byte_listener.h"
#include "support/private_spooler.h"

namespace kantero::testing {
namespace {

// A PDF of two pages made by Ghostscript: text and grey shapes, one page
// blank in its lower part, everything inside the printable area.
const char kTwoPagePostScript[] =
    "%!PS\n"
    "<< /PageSize [595 842] >> setpagedevice\n"
    "/Helvetica findfont 48 scalefont setfont\n"
    "72 700 moveto (Page one) show\n"
    "newpath 100 300 moveto 400 0 rlineto 0 300 rlineto closepath 0.5 setgray fill\n"
    "showpage\n"
    "0 setgray 72 700 moveto (Page two) show\n"
    "newpath 300 500 150 0 360 arc 0.2 setgray fill\n"
    "showpage\n";

struct Document {
  const char* name;
  std::string path;
  size_t pages;
};

class CupsChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (findTool("cupstestppd").empty() || findTool("gs").empty()) {
      GTEST_SKIP() << "cupstestppd or gs is missing (Debian: cups, ghostscript)";
    }
    if (!driver_.problem().empty()) GTEST_SKIP() << driver_.problem();
    folder_.write("two.ps", kTwoPagePostScript);
    RunResult pdf = runProgram(findTool("gs"),
                               {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                "-sOutputFile=" + folder_.file("two.pdf"), folder_.file("two.ps")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    chmod(folder_.path().c_str(), 0755);
    chmod(folder_.file("two.pdf").c_str(), 0644);
    pdf_ = {"two-page PDF", folder_.file("two.pdf"), 2};
    pictures_ = {
        {"JPEG", samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg", 1},
        {"PNG", samplesFolder() + "/png/pngsuite/basn6a08.png", 1},
    };
  }

  InstalledDriver driver_;
  TempFolder folder_;
  Document pdf_;
  std::vector<Document> pictures_;
};

// The width and height of each page of a raster stream, as its headers say.
std::vector<std::pair<unsigned, unsigned>> rasterPageSizes(const std::string& raster) {
  TempFolder folder;
  folder.write("r.ras", raster);
  int fd = open(folder.file("r.ras").c_str(), O_RDONLY);
  cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_READ);
  std::vector<std::pair<unsigned, unsigned>> sizes;
  cups_page_header2_t header;
  while (r != nullptr && cupsRasterReadHeader2(r, &header)) {
    sizes.emplace_back(header.cupsWidth, header.cupsHeight);
    std::vector<unsigned char> row(header.cupsBytesPerLine);
    for (unsigned y = 0; y < header.cupsHeight; ++y)
      cupsRasterReadPixels(r, row.data(), row.size());
  }
  if (r != nullptr) cupsRasterClose(r);
  close(fd);
  return sizes;
}

// The printer's pages fit the raster pages CUPS made, one for one: as
// wide (to the byte) and at most as tall (blank rows at the bottom are
// left out), each with some ink.
void expectPagesOfTheRaster(const std::string& stream, const std::string& raster) {
  const auto sizes = rasterPageSizes(raster);
  ASSERT_FALSE(sizes.empty());
  const DecodedStream decoded = decodeStream(stream, 2504);
  ASSERT_FALSE(decoded.summary.error) << decoded.summary.error->message;
  EXPECT_EQ(decoded.summary.commands.reset, 1);
  ASSERT_EQ(decoded.pages.size(), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const auto [width, height] = sizes[i];
    EXPECT_LE(width, 2500u);
    EXPECT_LE(height, 3800u);
    EXPECT_LE(decoded.pages[i].width, static_cast<int>((width + 7) / 8 * 8));
    EXPECT_GT(decoded.pages[i].width, static_cast<int>(width) - 8 * 40);
    EXPECT_LE(decoded.pages[i].rows.size(), height);
    EXPECT_GT(decoded.pages[i].rows.size(), 0u);
    EXPECT_TRUE(decoded.pages[i].ejected);
  }
}

// picturetokantero's stream for a picture, run on its own as CUPS runs it.
std::string pictureFilterStream(const std::string& picture, const std::string& contentType,
                                const std::string& options, const std::string& ppd) {
  RunOptions run;
  run.environment["PPD"] = ppd;
  run.environment["CONTENT_TYPE"] = contentType;
  RunResult r =
      runProgram(pictureFilterProgram(), {"1", "user", "title", "1", options, picture}, run);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

TEST_F(CupsChainTest, PpdcCompilesTheDriverAndCupstestppdPassesEveryModel) {
  for (const char* model : kDriverModels) {
    SCOPED_TRACE(model);
    RunResult r = runProgram(findTool("cupstestppd"), {driver_.ppd(model)});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(": PASS"), std::string::npos) << r.out;
    const std::string text = readFile(driver_.ppd(model));
    for (const char* line :
         {"*DefaultDither: Knuth\n", "*DefaultDensity: 3\n", "*DefaultcupsPrintQuality: Normal\n",
          "*cupsManualCopies: True\n", "*DefaultPageSize: A4\n",
          "*ColorModel Gray/Grayscale:", "*1284DeviceID: \"MFG:Kantero;MDL:Kantero ",
          "picturetokantero\"\n", "kanterofit\"\n", "*CustomPageSize True:"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
  // A4's printable area is kantero's 2400 x 3100 dots at each resolution.
  EXPECT_NE(
      readFile(driver_.ppd(kDriverModels[0])).find("*ImageableArea A4/A4: \"9.5 49 585.5 793\""),
      std::string::npos);
  EXPECT_NE(
      readFile(driver_.ppd(kDriverModels[1])).find("*ImageableArea A4/A4: \"57.5 111 537.5 731\""),
      std::string::npos);
}

TEST_F(CupsChainTest, CupsfilterPrintsPdfThroughTheRasterFilter) {
  RunResult raster = driver_.cupsfilter(pdf_.path, "application/vnd.cups-raster");
  ASSERT_EQ(raster.exitCode, 0) << raster.err;
  RunResult printed = driver_.cupsfilter(pdf_.path, "printer/foo");
  ASSERT_EQ(printed.exitCode, 0) << printed.err;
  // The PDF's pages are the whole printable area of A4.
  const auto sizes = rasterPageSizes(raster.out);
  ASSERT_EQ(sizes.size(), pdf_.pages);
  EXPECT_EQ(sizes[0], std::make_pair(2400u, 3100u));
  expectPagesOfTheRaster(printed.out, raster.out);
  for (size_t page = 1; page <= pdf_.pages; ++page) {
    EXPECT_NE(printed.err.find("PAGE: " + std::to_string(page) + " 1"), std::string::npos)
        << printed.err;
  }
  RunResult bayer = driver_.cupsfilter(pdf_.path, "printer/foo", {"Dither=Bayer"});
  ASSERT_EQ(bayer.exitCode, 0) << bayer.err;
  expectPagesOfTheRaster(bayer.out, raster.out);
  EXPECT_NE(bayer.out, printed.out);
  EXPECT_NE(bayer.err.find("Bayer, density 3"), std::string::npos) << bayer.err;
}

// A picture goes to picturetokantero, not through CUPS's image filter, and
// prints as the filter prints it on its own.
TEST_F(CupsChainTest, CupsfilterPrintsPicturesThroughThePictureFilter) {
  for (const Document& picture : pictures_) {
    SCOPED_TRACE(picture.name);
    EXPECT_EQ(driver_.filtersFor(picture.path),
              driver_.folder().file("bin/picturetokantero") + "\n");
    RunResult printed = driver_.cupsfilter(picture.path, "printer/foo", {"Dither=Bayer"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_NE(printed.err.find("PAGE: 1 1"), std::string::npos) << printed.err;
    const std::string type =
        std::string("image/") + (picture.name == std::string("JPEG") ? "jpeg" : "png");
    EXPECT_TRUE(printed.out ==
                pictureFilterStream(picture.path, type, "Dither=Bayer", driver_.ppd()));
  }
}

// Through a real spooler with the filters, the driver file and the MIME
// rules where the install puts them: the models are listed, a queue is
// made from one by its drv:/// name with a printer on the loopback address,
// and jobs printed with lp reach the printer as cupsfilter's chain prints
// them, with the job's options and with the queue's changed default.
TEST_F(CupsChainTest, PrivateSpoolerPrintsJobsThroughAQueueMadeFromTheDriver) {
  if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root";
  if (findTool("cupsd").empty() || findTool("lpadmin").empty() || findTool("lp").empty() ||
      findTool("lpinfo").empty()) {
    GTEST_SKIP() << "cupsd, lpadmin, lpinfo or lp is not installed (Debian: cups, cups-client)";
  }
  std::vector<std::string> programs = driverPrograms();
  PrivateSpooler spooler({programs[0],
                          KANTERO_DRIVER_FILE,
                          std::vector<std::string>(programs.begin() + 1, programs.end()),
                          {KANTERO_MIME_TYPES_FILE}});
  ASSERT_EQ(spooler.problem(), "");
  // A spooler that has just started under load may fail its first driver
  // listing (cups-driverd not yet there): it is asked again for a while.
  RunResult models = spooler.tool("lpinfo", {"-m"});
  for (const double deadline = monotonicSeconds() + 20;
       models.exitCode != 0 && monotonicSeconds() < deadline;) {
    pauseMilliseconds(200);
    models = spooler.tool("lpinfo", {"-m"});
  }
  ASSERT_EQ(models.exitCode, 0) << models.err;
  for (const char* model : kDriverModels) {
    EXPECT_NE(models.out.find(std::string("drv:///kantero.drv/") + model + " "), std::string::npos)
        << models.out;
  }
  // A setup dialog finds the model by the printer's device ID.
  RunResult matched =
      spooler.tool("lpinfo", {"--device-id", "MFG:Kantero;MDL:Kantero 300dpi;CMD:KANTERO;", "-m"});
  EXPECT_NE(matched.out.find("drv:///kantero.drv/kantero-300dpi.ppd"), std::string::npos)
      << matched.out;
  ByteListener printer;
  RunResult added =
      spooler.tool("lpadmin", {"-p", "kantero", "-E", "-v",
                               "socket://127.0.0.1:" + std::to_string(printer.port()), "-m",
                               std::string("drv:///kantero.drv/") + kDriverModels[0]});
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << spooler.log();

  size_t jobs = 0;
  auto print = [&](const Document& document, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"-d", "kantero"};
    for (const std::string& option : options) {
      arguments.push_back("-o");
      arguments.push_back(option);
    }
    arguments.push_back(document.path);
    RunResult sent = spooler.tool("lp", arguments);
    EXPECT_EQ(sent.exitCode, 0) << sent.out << sent.err;
    ++jobs;
    EXPECT_TRUE(printer.waitForConnections(jobs, 120)) << spooler.jobs("kantero") << spooler.log();
    return printer.received().size() == jobs ? printer.received().back() : std::string();
  };
  std::vector<Document> documents = pictures_;
  documents.insert(documents.begin(), pdf_);
  for (const Document& document : documents) {
    SCOPED_TRACE(document.name);
    const std::string received = print(document, {"Dither=Bayer", "Density=5"});
    EXPECT_EQ(decodeStream(received, 2504).pages.size(), document.pages);
    RunResult alone =
        driver_.cupsfilter(document.path, "printer/foo", {"Dither=Bayer", "Density=5"});
    EXPECT_TRUE(received == alone.out) << received.size() << " bytes against " << alone.out.size();
  }
  // The queue's default, changed by its administrator, reaches the filter
  // through the queue's PPD.
  RunResult changed =
      spooler.tool("lpadmin", {"-p", "kantero", "-o", "Dither-default=ErrorDiffusion"});
  ASSERT_EQ(changed.exitCode, 0) << changed.out << changed.err;
  const std::string received = print(pdf_, {});
  EXPECT_TRUE(received ==
              driver_.cupsfilter(pdf_.path, "printer/foo", {"Dither=ErrorDiffusion"}).out);
  EXPECT_FALSE(received == driver_.cupsfilter(pdf_.path, "printer/foo").out);

  // Photo with a dot size, and the dot-size calibration page in place of
  // the document, through the queue as through the chain alone; the
  // calibration page is one A4 page of the calibration's own rows.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"Dither=Photo", "DotSize=1.6"},
        std::vector<std::string>{"DotSizeCalibration=True"}}) {
    SCOPED_TRACE(options[0]);
    const std::string photo = print(pdf_, options);
    EXPECT_TRUE(photo == driver_.cupsfilter(pdf_.path, "printer/foo", options).out);
  }
  const DecodedStream calibration = decodeStream(printer.received().back(), 2400);
  ASSERT_EQ(calibration.pages.size(), 1u);
  DotSizeCalibration page(2400);
  DotPage expected;
  std::string dots(300, '\0');
  for (int y = 0; y < page.height(); ++y) {
    page.dotRow(y, reinterpret_cast<uint8_t*>(dots.data()));
    expected.rows.push_back(dots);
  }
  EXPECT_TRUE(sameRowsAsKantero(calibration.pages[0], expected));
}

}  // namespace
}  // namespace kantero::testing
