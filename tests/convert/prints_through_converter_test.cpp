// SPDX-License-Identifier: Apache-2.0
// kantero printing a picture of each converter format, end to end: the run
// through the converter (whose picture kantero halftones as it comes) gives
// exactly the stream and screen that printing the KNP picture the converter
// writes gives, for every method, size and offset and on one thread or
// several, the private temporary folder is gone afterwards, and the colour
// formula reaches the converter.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

struct Sample {
  const char* format;
  const char* path;  // below tests/samples
  const char* name;  // as the user names it: the extension tells the format
  const char* converter;
};

const Sample kSamples[] = {
    {"jpeg", "jpeg/libjpeg-turbo/testorig.jpg", "photo.jpg", "JPG_ZUNO.EXE"},
    {"tiff", "tiff/libtiff/palette-1c-8b.tiff", "scan.TIF", "TIF_ZUNO.EXE"},
    {"bmp", "bmp/bmpsuite/g/rgb24.bmp", "paint.Bmp", "BMP_ZUNO.EXE"},
    {"gif", "gif/giflib/fire.gif", "anim.gif", "GIF_ZUNO.EXE"},
    {"mag", "mag/pc98src_lsp_MOYO.MAG", "moyo.mag", "MAG_ZUNO.EXE"},
    {"pi", "pi/synth_xv_16c_101x37.pi", "tiny.PI", "PI_ZUNO.EXE"},
    {"png", "png/netpbm_rgba16.png", "screenshot.png", "PNG_ZUNO.EXE"},
    {"webp", "webp/cwebp_lossy_alpha.webp", "web.WEBP", "WEBP_ZUNO.EXE"},
    {"heic", "heif/heif-enc_lossy_alpha.heic", "IMG_0001.HEIC", "HEIF_ZUNO.EXE"},
    {"heif", "heif/heif-enc_10bit_lossless.heic", "deep.heif", "HEIF_ZUNO.EXE"},
    {"avif", "heif/heif-enc_lossy.avif", "photo.Avif", "HEIF_ZUNO.EXE"},
    // The longer names of JPEG and TIFF files.
    {"jpeg_named_jpeg", "jpeg/libjpeg-turbo/testorig.jpg", "camera.jpeg", "JPG_ZUNO.EXE"},
    {"jpeg_named_jpe", "jpeg/libjpeg-turbo/testorig.jpg", "OLD.JPE", "JPG_ZUNO.EXE"},
    {"tiff_named_tiff", "tiff/libtiff/palette-1c-8b.tiff", "scan.tiff", "TIF_ZUNO.EXE"},
};

class PrintsThroughConverter : public ::testing::TestWithParam<Sample> {
 protected:
  TempFolder folder;

  RunResult print(const std::string& picture, const std::string& stream,
                  const std::vector<std::string>& options) {
    RunOptions run;
    run.workingFolder = folder.path();
    run.environment["KANTERO_PRINTER"] = folder.file(stream);
    run.environment["TMP"] = folder.path();
    run.environment["LC_ALL"] = "C.UTF-8";
    std::vector<std::string> arguments = options;
    arguments.push_back(picture);
    return runProgram(binFolder() + "/kantero", arguments, run);
  }

  // Entries of the test's folder that a run left behind as its private
  // temporary folder.
  int leftoverTempFolders() {
    int count = 0;
    DIR* dir = opendir(folder.path().c_str());
    while (dirent* e = readdir(dir)) count += std::string(e->d_name).rfind("kantero-", 0) == 0;
    closedir(dir);
    return count;
  }
};

TEST_P(PrintsThroughConverter, SameStreamAsItsKnpPictureAndNoTemporaryFolderLeft) {
  const Sample& s = GetParam();
  folder.write(s.name, readFile(samplesFolder() + "/" + s.path));

  for (const char* colour : {"-s0", "-s1"}) {
    SCOPED_TRACE(colour);
    RunResult viaConverter = print(s.name, "converted.prn", {"-d4", colour});
    ASSERT_EQ(viaConverter.exitCode, 0) << viaConverter.out << viaConverter.err;
    EXPECT_NE(viaConverter.out.find("印刷は終了しました。\n"), std::string::npos);
    EXPECT_EQ(leftoverTempFolders(), 0);

    RunOptions convert;
    convert.workingFolder = folder.path();
    convert.environment["KANTERO_COLOURSPACE"] = std::string(colour + 2);
    RunResult converted =
        runProgram(binFolder() + "/" + s.converter, {"KANTERO", s.name, "direct.knp"}, convert);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    RunResult direct = print("direct.knp", "direct.prn", {"-d4", colour});
    ASSERT_EQ(direct.exitCode, 0) << direct.out;

    std::string stream = folder.read("converted.prn");
    EXPECT_GT(stream.size(), 5u);
    EXPECT_EQ(stream.substr(0, 2), "\x1B\x40");
    EXPECT_EQ(stream.substr(stream.size() - 3), "\x1B\x19\x52");
    EXPECT_TRUE(stream == folder.read("direct.prn")) << "the converter path printed another page";
  }
}

// The sizes, offsets and methods of the command line, small pages and pages
// large enough for error diffusion in bands, on one thread and on several:
// the converter's picture, halftoned as it comes, prints as its KNP file,
// and a size the paper cannot take is refused the same way.
TEST_P(PrintsThroughConverter, EveryMethodSizeAndOffsetPrintsAsTheKnpPicture) {
  const Sample& s = GetParam();
  folder.write(s.name, readFile(samplesFolder() + "/" + s.path));
  RunOptions convert;
  convert.workingFolder = folder.path();
  RunResult converted =
      runProgram(binFolder() + "/" + s.converter, {"KANTERO", s.name, "direct.knp"}, convert);
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  const std::vector<std::vector<std::string>> optionSets = {
      {"-d1"},
      {"-d2", "-x700", "-o-1,-1"},
      {"-d3", "-y1500", "-o10,20"},
      {"-d4", "-x2400"},
      {"-d4", "-x1200", "-y900", "-o-5,-7"},
      {"-d4", "-x2499", "-y3800", "-g3"},
      {"-d4", "-p3", "-o17"},
      {"-d4", "-x999", "-y700"},
  };
  int printed = 0;
  for (const std::vector<std::string>& options : optionSets) {
    for (const char* threads : {"1", "4"}) {
      std::string shown;
      for (const std::string& o : options) shown += o + " ";
      SCOPED_TRACE(shown + "KANTERO_THREADS=" + threads);
      setenv("KANTERO_THREADS", threads, 1);
      RunResult viaConverter = print(s.name, "converted.prn", options);
      RunResult direct = print("direct.knp", "direct.prn", options);
      unsetenv("KANTERO_THREADS");
      EXPECT_EQ(viaConverter.exitCode, direct.exitCode) << viaConverter.out << viaConverter.err;
      EXPECT_EQ(viaConverter.out, direct.out);
      ASSERT_EQ(folder.exists("converted.prn"), direct.exitCode == 0);
      if (direct.exitCode == 0) {
        ++printed;
        EXPECT_TRUE(folder.read("converted.prn") == folder.read("direct.prn"))
            << "the converter path printed another page";
      }
      EXPECT_EQ(leftoverTempFolders(), 0);
      unlink(folder.file("converted.prn").c_str());
      unlink(folder.file("direct.prn").c_str());
    }
  }
  EXPECT_GE(printed, 12) << "most sizes fit the paper";
}

INSTANTIATE_TEST_SUITE_P(EachFormat, PrintsThroughConverter, ::testing::ValuesIn(kSamples),
                         [](const auto& p) { return std::string(p.param.format); });

// A colour picture prints differently under the two grey formulas, also
// when it goes through a converter: the formula reaches it.
TEST_P(PrintsThroughConverter, NtscAndHsvDifferForColourPictures) {
  const Sample& s = GetParam();
  folder.write(s.name, readFile(samplesFolder() + "/" + s.path));
  ASSERT_EQ(print(s.name, "ntsc.prn", {"-d3", "-s0"}).exitCode, 0);
  ASSERT_EQ(print(s.name, "hsv.prn", {"-d3", "-s1"}).exitCode, 0);
  EXPECT_FALSE(folder.read("ntsc.prn") == folder.read("hsv.prn"))
      << "-s0 and -s1 printed the same page";
}

}  // namespace
}  // namespace kantero::testing
