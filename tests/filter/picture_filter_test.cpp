// SPDX-License-Identifier: Apache-2.0
// picturetokantero, run as CUPS runs it (the picture's type in
// CONTENT_TYPE, the queue's PPD in PPD): a picture of every format kantero
// reads prints the very bytes kantero prints for the file, and so do the
// job's paper, halftone, density, print quality, scaling and copies against
// kantero's own options for them; a picture it cannot read ends the job with
// an ERROR: line that says why, and nothing reaches the printer; Photo
// prints the photo halftone of the job's dot size, and DotSizeCalibration
// the calibration page on the job's paper in place of the picture.
#include <string>
#include <vector>

#include "filter/installed_driver.h"
#include "gtest/gtest.h"
#include "halftone/dot_size_calibration.h"
#include "halftone/photo_tables.h"
#include "printer/print_jobs.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

class PictureFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!driver_.problem().empty()) GTEST_SKIP() << driver_.problem();
  }

  // The filter's stream for the picture, and what it said.
  RunResult filter(const std::string& picture, const std::string& type,
                   const std::string& options = "", const std::string& copies = "1",
                   bool fromStandardInput = false) const {
    RunOptions run;
    run.environment["PPD"] = driver_.ppd();
    run.environment["CONTENT_TYPE"] = type;
    run.timeLimitSeconds = 60;
    std::vector<std::string> arguments = {"7", "user", "title", copies, options};
    if (fromStandardInput) {
      run.standardInput = readFile(picture);
    } else {
      arguments.push_back(picture);
    }
    return runProgram(pictureFilterProgram(), arguments, run);
  }

  // kantero's stream for the picture with the options, the picture copied
  // into a folder of its own (with a density or dither file beside it when
  // given).
  std::string kantero(const std::string& picture, std::vector<std::string> options,
                      const std::string& densityFile = "",
                      const std::string& ditherFile = "") const {
    TempFolder folder;
    const std::string name = "PICTURE" + picture.substr(picture.rfind('.'));
    folder.write(name, readFile(picture));
    if (!densityFile.empty()) folder.write("PICTURE.gma", densityFile);
    if (!ditherFile.empty()) folder.write("PICTURE.dth", ditherFile);
    options.push_back(name);
    RunResult r =
        runProgram(kanteroProgram(), options, printerOptions(folder.file("printer.out"), folder));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return folder.read("printer.out");
  }

  InstalledDriver driver_;
};

// The driver's default Density 3 is the identity, kantero's -g1.
TEST_F(PictureFilterTest, EveryFormatPrintsAsKanteroPrintsTheFile) {
  struct Picture {
    const char* path;
    const char* type;
  };
  const Picture pictures[] = {
      {"jpeg/libjpeg-turbo/testorig.jpg", "image/jpeg"},
      {"png/pngsuite/basn6a08.png", "image/png"},
      {"tiff/libtiff/palette-1c-8b.tiff", "image/tiff"},
      {"gif/giflib/treescap-interlaced.gif", "image/gif"},
      {"bmp/bmpsuite/g/pal8.bmp", "image/x-bitmap"},
      {"webp/cwebp_lossy_alpha.webp", "image/webp"},
      {"heif/heif-enc_lossy_alpha.heic", "image/heic"},
      {"heif/heif-enc_lossy.avif", "image/avif"},
      {"mag/synth_xv_16c_640x200_200line.mag", "image/x-mag"},
      {"pi/synth_xv_256c_320x200.pi", "image/x-pi"},
  };
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.path);
    const std::string path = samplesFolder() + "/" + picture.path;
    RunResult r = filter(path, picture.type);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("PAGE: 1 1\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    const std::string expected = kantero(path, {"-g1"});
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
  }
}

// What the converter warns of reaches the job's log as WARNING lines, and
// the paper printed on is named as a dialog shows it.
TEST_F(PictureFilterTest, SaysTheConvertersWarningsAndThePaperItPrintsOn) {
  struct Case {
    const char* picture;
    const char* type;
    const char* options;
    const char* said;
  };
  const Case cases[] = {
      {"png/apngasm_3_frames.png", "image/png", "", "WARNING: PNG_ZUNO.EXE: "},
      {"png/apngasm_3_frames.png", "image/png", "",
       "warning: animated PNG: its default image is converted, 2 animation frames are left out\n"},
      {"jpeg/libjpeg-turbo/testorig.jpg", "image/jpeg", "",
       "INFO: printing the picture on A4 (2400 x 3100 dots), Knuth, density 3\n"},
      {"jpeg/libjpeg-turbo/testorig.jpg", "image/jpeg", "media=B5",
       "INFO: printing the picture on JIS B5 (2000 x 2600 dots), Knuth, density 3\n"},
      {"jpeg/libjpeg-turbo/testorig.jpg", "image/jpeg", "PageSize=PostcardRotated copies=2",
       "INFO: printing the picture on Postcard Long Edge (1600 x 800 dots)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.options);
    RunResult r = filter(samplesFolder() + "/" + c.picture, c.type, c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// The job's options against kantero's options for the same page. The
// photograph is 1800 x 1200 as shown (its EXIF orientation turns the stored
// 1200 x 1800): it fills A4's 2400 dots across, 1600 rows down.
TEST_F(PictureFilterTest, JobOptionsPrintAsKanterosOwnOptions) {
  const std::string photo = samplesFolder() + "/jpeg/exif-orientation-examples/Landscape_6.jpg";
  const std::string portrait = samplesFolder() + "/jpeg/exif-orientation-examples/Portrait_8.jpg";
  std::string threshold;
  for (int i = 0; i < 64; ++i) threshold += "32 ";
  struct Case {
    const char* name;
    const std::string* picture;
    std::string options;
    std::vector<std::string> kanteroOptions;
    std::string densityFile;
    std::string ditherFile;
  };
  const Case cases[] = {
      {"error diffusion", &photo, "Dither=ErrorDiffusion", {"-d4", "-g1"}, "", ""},
      {"IPP's draft print quality", &photo, "print-quality=3", {"-d0", "-g1"}, "", threshold},
      {"a Dither the job names beats its quality",
       &photo,
       "print-quality=5 Dither=Spiral",
       {"-d2", "-g1"},
       "",
       ""},
      {"Density 5", &photo, "Density=5", {"-g0"}, driverDensityFile(5), ""},
      {"Bayer, Density 1",
       &photo,
       "Dither=Bayer Density=1",
       {"-d3", "-g0"},
       driverDensityFile(1),
       ""},
      {"JIS B5", &photo, "media=B5", {"-p3", "-g1"}, "", ""},
      {"postcard", &photo, "PageSize=Postcard", {"-p5", "-g1"}, "", ""},
      // Letter's 2400 x 2900 dots: the portrait photograph fills the
      // height, 1933 dots wide, centred: (2400 - 1933) / 2 = 233.
      {"US Letter", &portrait, "media=Letter", {"-y2900", "-o233,0", "-g1"}, "", ""},
      // Half the 2400 dots across, centred.
      {"scaling 50", &photo, "scaling=50", {"-x1200", "-o600,0", "-g1"}, "", ""},
      // 100 % is the whole paper's width, as without scaling, and no
      // refusal.
      {"scaling 100", &photo, "scaling=100", {"-g1"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = filter(*c.picture, "image/jpeg", c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out == kantero(*c.picture, c.kanteroOptions, c.densityFile, c.ditherFile));
  }
}

TEST_F(PictureFilterTest, CopiesAreSentAndEjectedEachAndStandardInputServesAsTheFile) {
  const std::string photo = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  RunResult once = filter(photo, "image/jpeg");
  ASSERT_EQ(once.exitCode, 0) << once.err;
  RunResult twice = filter(photo, "image/jpeg", "", "2");
  ASSERT_EQ(twice.exitCode, 0) << twice.err;
  EXPECT_NE(twice.err.find("PAGE: 1 2\n"), std::string::npos) << twice.err;
  const DecodedStream copies = decodeStream(twice.out, 2400);
  ASSERT_EQ(copies.pages.size(), 2u);
  EXPECT_EQ(copies.summary.commands.reset, 1);
  EXPECT_EQ(copies.pages[0].rows, copies.pages[1].rows);
  EXPECT_EQ(copies.pages[0].rows, decodeStream(once.out, 2400).pages.at(0).rows);

  RunResult piped = filter(photo, "image/jpeg", "", "1", true);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_TRUE(piped.out == once.out);
  // A picture of many times what one read of standard input takes.
  const std::string large = samplesFolder() + "/jpeg/exif-orientation-examples/Landscape_6.jpg";
  RunResult largePiped = filter(large, "image/jpeg", "", "1", true);
  ASSERT_EQ(largePiped.exitCode, 0) << largePiped.err;
  EXPECT_TRUE(largePiped.out == filter(large, "image/jpeg").out);
}

// A 24-bit BMP of width x height pixels, every one of grey `grey`.
std::string flatGreyBmp(int width, int height, uint8_t grey) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
  std::string bmp;
  auto put = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  bmp += "BM";
  put(54 + pixelBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixelBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  std::string row(static_cast<size_t>(rowBytes), '\0');
  for (int x = 0; x < width * 3; ++x) row[static_cast<size_t>(x)] = static_cast<char>(grey);
  for (int y = 0; y < height; ++y) bmp += row;
  return bmp;
}

// The photo halftone's rows of a flat page of `level`.
std::vector<std::string> flatPhotoRows(DotSize size, uint8_t level, int width, int height) {
  std::unique_ptr<Halftoner> photo = photoHalftoner(size);
  std::vector<uint8_t> levels(static_cast<size_t>(width) + kLevelRowMargin, level);
  std::string dots(static_cast<size_t>((width + 7) / 8), '\0');
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    photo->halftoneRow(y, levels.data(), width, reinterpret_cast<uint8_t*>(dots.data()));
    rows.push_back(dots);
  }
  return rows;
}

// A grey picture as wide as A4's 2400 dots prints dot for pixel: with
// Photo, its page is the photo halftone of that grey at the job's dot size
// and density, through Photo's own levels (0..255: the driver's levels of
// 0..64 would print it almost black). The High print quality is Photo.
TEST_F(PictureFilterTest, PhotoPrintsThePhotoHalftoneOfTheDotSizeAndDensity) {
  constexpr int kWidth = 2400, kHeight = 40;
  constexpr uint8_t kGrey = 150;
  TempFolder folder;
  folder.write("grey.bmp", flatGreyBmp(kWidth, kHeight, kGrey));
  const std::string picture = folder.file("grey.bmp");
  struct Case {
    const char* options;
    DotSize size;
    int density;
  };
  for (Case c : {Case{"Dither=Photo", kDefaultDotSize, 3},
                 Case{"Dither=Photo DotSize=2.0", DotSize::kDiameter200, 3},
                 Case{"Dither=Photo DotSize=1.2 Density=8", DotSize::kDiameter120, 8},
                 Case{"cupsPrintQuality=High", kDefaultDotSize, 3}}) {
    SCOPED_TRACE(c.options);
    RunResult r = filter(picture, "image/x-bitmap", c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("Photo for a dot of ") + dotSizeName(c.size) + " x pitch"),
              std::string::npos)
        << r.err;
    const DecodedStream printed = decodeStream(r.out, kWidth);
    ASSERT_EQ(printed.pages.size(), 1u);
    const uint8_t level = photoLevelTable(c.density).levelOfGrey[kGrey];
    EXPECT_TRUE(printed.pages[0].rows == flatPhotoRows(c.size, level, kWidth, kHeight));
  }
}

// DotSizeCalibration=True prints the calibration page across the job's
// paper in place of the picture, which is not even read: a document that
// is no picture prints it too. Blank rows at its bottom are left out.
TEST_F(PictureFilterTest, DotSizeCalibrationPrintsThePageInPlaceOfThePicture) {
  DotSizeCalibration page(2400);
  std::vector<std::string> expected;
  std::string dots(300, '\0');
  for (int y = 0; y < page.height(); ++y) {
    page.dotRow(y, reinterpret_cast<uint8_t*>(dots.data()));
    expected.push_back(dots);
  }
  while (!expected.empty() && blankRow(expected.back())) expected.pop_back();
  const std::string photo = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  for (const std::string& document : {photo, samplesFolder() + "/webp/damaged_cut.webp"}) {
    SCOPED_TRACE(document);
    RunResult r = filter(document, "image/jpeg", "DotSizeCalibration=True Dither=Photo");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("INFO: printing the dot-size calibration page in place of the picture"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("PAGE: 1 1\n"), std::string::npos) << r.err;
    const DecodedStream printed = decodeStream(r.out, 2400);
    ASSERT_EQ(printed.pages.size(), 1u);
    EXPECT_TRUE(printed.pages[0].ejected);
    // Its top rows are blank and skipped in one move, as a page's are.
    std::vector<std::string> rows = printed.pages[0].rows;
    EXPECT_TRUE(rows == expected) << rows.size() << " rows against " << expected.size();
  }
}

// A picture the filter cannot print: the reason in one ERROR: line, status
// 1, and not one byte for the printer.
TEST_F(PictureFilterTest, PictureItCannotReadEndsTheJobWithAReasonAndSendsNothing) {
  struct Case {
    const char* name;
    std::string picture;
    const char* type;
    const char* reason;
  };
  const Case cases[] = {
      {"a type kantero does not read", samplesFolder() + "/png/pngsuite/basn6a08.png",
       "image/x-portable-pixmap",
       "ERROR: the document is of the type image/x-portable-pixmap, which is no picture kantero "
       "reads\n"},
      {"a WebP cut short", samplesFolder() + "/webp/damaged_cut.webp", "image/webp",
       "file ends inside the picture data"},
      {"a PNG that calls itself a JPEG", samplesFolder() + "/png/pngsuite/basn6a08.png",
       "image/jpeg", "ERROR: JPG_ZUNO.EXE: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = filter(c.picture, c.type);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("PAGE:"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// What the filter does not apply is said, and the page prints as kantero
// lays it out.
TEST_F(PictureFilterTest, PlacementsKanteroDoesNotApplyAreSaid) {
  const std::string photo = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  const std::string plain = filter(photo, "image/jpeg").out;
  struct Case {
    const char* options;
    const char* warning;
  };
  for (Case c :
       {Case{"ppi=150", "WARNING: ppi=150 does not apply: kantero lays a picture out itself"},
        Case{"landscape", "WARNING: landscape=true does not apply"},
        Case{"scaling=150", "WARNING: scaling=150 is no size kantero prints a picture at"},
        Case{"Density=0", "WARNING: Density=0 is no choice of this printer; 3 is used"}}) {
    SCOPED_TRACE(c.options);
    RunResult r = filter(photo, "image/jpeg", c.options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    EXPECT_TRUE(r.out == plain);
  }
}

}  // namespace
}  // namespace kantero::testing
