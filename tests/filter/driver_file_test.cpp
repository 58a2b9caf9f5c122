// SPDX-License-Identifier: Apache-2.0
// The driver file's media rows, which the build writes from the printer
// model's papers: every row of both models, typed here as the driver
// offers them (each printable area of -p, and those of US Letter and A5,
// centred on its sheet at the model's resolution), the papers in the order
// dialogs list them, the custom sizes up to the printer's widest row and
// longest page, and the picture types that go to picturetokantero.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero {
namespace {

// The CustomMedia rows of the model block that holds `resolution`, as
// written in the file, without their indent.
std::vector<std::string> mediaRows(const std::string& driver, const std::string& resolution) {
  std::istringstream lines(driver);
  std::vector<std::string> rows;
  bool inBlock = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Resolution - 8 0 0 0 \"" + resolution) != std::string::npos) inBlock = true;
    if (inBlock && line == "}") break;
    const size_t media = line.find("CustomMedia");
    if (inBlock && media != std::string::npos) {
      rows.push_back(line.substr(line[media - 1] == '*' ? media - 1 : media));
    }
  }
  return rows;
}

std::string row(const char* name, const char* size, const char* margins, bool isDefault = false) {
  const std::string ask =
      std::string("\"<</PageSize[") + size + "]/ImagingBBox null>>setpagedevice\"";
  return std::string(isDefault ? "*" : "") + "CustomMedia \"" + name + "\" " + size + " " +
         margins + " " + ask + " " + ask;
}

TEST(DriverFile, MediaRowsCentreEachPrintableAreaOnItsSheet) {
  std::ifstream file(KANTERO_DRIVER_FILE);
  ASSERT_TRUE(file) << KANTERO_DRIVER_FILE;
  std::stringstream driver;
  driver << file.rdbuf();
  // name, width, length, then the margins left, bottom, right, top, in points
  const std::vector<std::string> at300 = {
      row("A4/A4", "595 842", "9.5 49 9.5 49", true),
      row("B5/JIS B5", "516 729", "18 52.5 18 52.5"),
      row("Postcard/Postcard", "284 419", "10 53.5 10 53.5"),
      row("PostcardRotated/Postcard Long Edge", "419 284", "17.5 46 17.5 46"),
      row("Letter/US Letter", "612 792", "18 48 18 48"),
      row("A5/A5", "420 595", "18 57.5 18 57.5"),
      row("Paper1/Paper 1 (2500 x 2900 dots)", "600 696", "0 0 0 0"),
      row("Paper2/Paper 2 (2500 x 3800 dots)", "600 912", "0 0 0 0"),
      row("Paper4/Paper 4 (2500 x 800 dots)", "600 192", "0 0 0 0"),
  };
  const std::vector<std::string> at360 = {
      row("A4/A4", "595 842", "57.5 111 57.5 111", true),
      row("B5/JIS B5", "516 729", "58 104.5 58 104.5"),
      row("Postcard/Postcard", "284 419", "32 79.5 32 79.5"),
      row("PostcardRotated/Postcard Long Edge", "419 284", "49.5 62 49.5 62"),
      row("Letter/US Letter", "612 792", "66 106 66 106"),
      row("A5/A5", "420 595", "50 97.5 50 97.5"),
      row("Paper1/Paper 1 (2500 x 2900 dots)", "500 580", "0 0 0 0"),
      row("Paper2/Paper 2 (2500 x 3800 dots)", "500 760", "0 0 0 0"),
      row("Paper4/Paper 4 (2500 x 800 dots)", "500 160", "0 0 0 0"),
  };
  EXPECT_EQ(mediaRows(driver.str(), "300dpi"), at300);
  EXPECT_EQ(mediaRows(driver.str(), "360dpi"), at360);
  EXPECT_EQ(driver.str().find('@'), std::string::npos) << "a marker was left in the file";
  // Custom sizes from half an inch up to 2500 x 3800 dots, printable to
  // their edges.
  for (const char* limits : {"MaxSize 600 912\n", "MaxSize 500 760\n"}) {
    const std::string custom = std::string("  VariablePaperSize Yes\n  MinSize 36 36\n  ") +
                               limits + "  HWMargins 0 0 0 0\n";
    EXPECT_NE(driver.str().find(custom), std::string::npos) << limits;
  }
}

// Every picture kantero reads goes to picturetokantero, more cheaply than
// through CUPS's image filter and rastertokantero (100 + 100).
TEST(DriverFile, PicturesOfEveryFormatGoToThePictureFilter) {
  std::ifstream file(KANTERO_DRIVER_FILE);
  std::stringstream driver;
  driver << file.rdbuf();
  std::string rows;
  for (const char* type :
       {"image/jpeg", "image/png", "image/tiff", "image/gif", "image/x-bitmap", "image/webp",
        "image/heic", "image/heif", "image/avif", "image/x-mag", "image/x-pi"}) {
    rows += std::string("Filter \"") + type + " 50 picturetokantero\"\n";
  }
  EXPECT_NE(driver.str().find(rows), std::string::npos) << driver.str();
}

// The build's writer of the file refuses a resolution the model does not
// print at, writing nothing, and leaves every other line as it is.
TEST(DriverFile, WriterTakesOnlyTheModelsResolutions) {
  testing::TempFolder folder;
  const std::string writer = testing::binFolder() + "/make_driver_file";
  folder.write("good.drv", "Version \"@PROJECT_VERSION@\"\n  @MEDIA 360@\n// @MEDIA 360@ stays\n");
  testing::RunResult good =
      testing::runProgram(writer, {folder.file("good.drv"), folder.file("good.out"), "9.8.7"});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  const std::string written = folder.read("good.out");
  EXPECT_EQ(written.substr(0, 16), "Version \"9.8.7\"\n");
  EXPECT_EQ(mediaRows("Resolution - 8 0 0 0 \"360dpi\"\n" + written, "360dpi").size(), 9u);
  EXPECT_NE(written.find("\n// @MEDIA 360@ stays\n"), std::string::npos);

  folder.write("bad.drv", "  @MEDIA 200@\n");
  testing::RunResult bad =
      testing::runProgram(writer, {folder.file("bad.drv"), folder.file("bad.out"), "1"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("does not print at @MEDIA 200@"), std::string::npos) << bad.err;
  EXPECT_FALSE(folder.exists("bad.out"));
}

}  // namespace
}  // namespace kantero
