// SPDX-License-Identifier: Apache-2.0
// The converter programs as kantero runs them: arguments, exit status, the
// one error line, and what is left at the output path. The real programs
// are checked on what every one of them must do; FAKE_ZUNO, the
// same converter main over a made-up picture format, reaches every stage and
// every failure with a raster the test chooses.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/program_checks.h"
#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

// One row of the table that drives the ConverterProgram tests. The sample has to convert without
// error, because the output tests rely on the output path being the sole reason for a refusal.
struct Program {
  const char* name;
  const char* sample;  // a good picture of its format, under tests/samples
  const char* other;   // a good picture of another format kantero reads
  // The name as it stands in the converter's note. The test puts "; this is a " before it, so a
  // format whose note says "an", such as AVIF, would not match here.
  const char* otherFormat;
};

// A new converter gets the whole ConverterProgram suite from one row here. The part of its name
// before the first underscore must differ from the others, since it becomes the test's name.
const Program kPrograms[] = {
    {"JPG_ZUNO.EXE", "jpeg/libjpeg-turbo/testorig.jpg", "png/pngsuite/basn0g01.png", "PNG"},
    {"TIF_ZUNO.EXE", "tiff/libtiff/palette-1c-8b.tiff", "jpeg/libjpeg-turbo/testorig.jpg", "JPEG"},
    {"BMP_ZUNO.EXE", "bmp/bmpsuite/g/pal8.bmp", "tiff/libtiff/palette-1c-8b.tiff", "TIFF"},
    {"GIF_ZUNO.EXE", "gif/giflib/treescap-interlaced.gif", "bmp/bmpsuite/g/pal8.bmp", "BMP"},
    {"MAG_ZUNO.EXE", "mag/synth_example_8x3.mag", "pi/synth_example_4x2.pi", "PI"},
    {"PI_ZUNO.EXE", "pi/synth_example_4x2.pi", "mag/synth_example_8x3.mag", "MAG"},
    {"PNG_ZUNO.EXE", "png/netpbm_palette_trns.png", "gif/giflib/treescap-interlaced.gif", "GIF"},
    {"WEBP_ZUNO.EXE", "webp/cwebp_lossy_alpha.webp", "png/pngsuite/basn0g01.png", "PNG"},
    {"HEIF_ZUNO.EXE", "heif/heif-enc_lossy.avif", "webp/cwebp_lossy_alpha.webp", "WebP"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Program.
// Without it a failing test would show the parameter as raw bytes instead of the converter's name.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

std::string programPath(const Program& p) { return binFolder() + "/" + p.name; }
std::string samplePath(const Program& p) { return samplesFolder() + "/" + p.sample; }

// The folder itself must exist: this overload of is_empty throws when the path cannot be examined.
bool isEmptyFolder(const std::string& path) {
  return std::filesystem::is_empty(std::filesystem::path(path));
}

// Holds no state of its own. Each test makes its own TempFolder where it needs one, so nothing one
// converter leaves can reach the test of another.
class ConverterProgram : public ::testing::TestWithParam<Program> {};

TEST_P(ConverterProgram, IsBuiltUnderItsName) {
  const std::string path = programPath(GetParam());
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  // Being a regular file is not enough, as kantero has to start it: the execute permission is
  // checked for the user who runs the tests.
  EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
}

// Exit status 2 sets a wrong call apart from a refused picture, which ends with 1. The input and
// the output path are good ones throughout, so the arguments' number, order or spelling is all
// that can be at fault.
TEST_P(ConverterProgram, ShowsTheUsageForAnyOtherArgumentsAndTouchesNothing) {
  const Program& p = GetParam();
  TempFolder folder;
  const std::string in = samplePath(p);
  const std::string out = folder.file("out.knp");
  // Too few, too many, the first word in lower case, empty, and in the last place: the word
  // KANTERO must match exactly and come first.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"KANTERO"},
      {"KANTERO", in},
      {"KANTERO", in, out, "extra"},
      {"kantero", in, out},
      {"", in, out},
      {in, out, "KANTERO"},
  };
  for (const auto& arguments : wrong) {
    RunResult r = runProgram(programPath(p), arguments);
    std::string shown;
    // The brackets keep an empty argument visible: the call with "" is shown as " [] [input]
    // [output]".
    for (const auto& a : arguments) shown += " [" + a + "]";
    EXPECT_EQ(r.exitCode, 2) << shown << ": " << describe(r);
    // rfind with position 0 looks at the start of the text alone, so the comparison with 0 means
    // "begins with". Text after OUTPUT is allowed, as long as it stays on the one line that the
    // next check demands.
    EXPECT_EQ(r.err.rfind(std::string("usage: ") + p.name + " KANTERO INPUT OUTPUT", 0), 0u)
        << shown << ": " << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << shown << ": " << r.err;
    EXPECT_TRUE(isEmptyFolder(folder.path())) << shown;
  }
}

TEST_P(ConverterProgram, RefusesAnInputItCannotReadInOneLine) {
  const Program& p = GetParam();
  TempFolder folder;
  const std::string out = folder.file("out.knp");
  ASSERT_EQ(mkfifo(folder.file("fifo.jpg").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.file("d.jpg"));
  struct Input {
    std::string path;
    const char* reason;
  };
  // A FIFO that no one writes to would keep a reader waiting for ever, and
  // a device can be endless: neither is opened.
  const Input inputs[] = {
      {folder.file("no such picture"), "No such file or directory"},
      {folder.file("d.jpg"), "not a regular file but a folder"},
      {folder.file("fifo.jpg"), "not a regular file but a FIFO"},
      {"/dev/zero", "not a regular file but a device"},
  };
  for (const Input& input : inputs) {
    // A refusal comes before anything is read: a converter that opens the
    // FIFO or reads the device has long failed after 20 s.
    RunResult r = runConverterProgram(programPath(p), input.path, out, std::nullopt, 20);
    EXPECT_TRUE(isCleanRefusal(r, p.name, input.path)) << input.path;
    EXPECT_NE(r.err.find(input.reason), std::string::npos) << r.err;
    EXPECT_FALSE(folder.exists("out.knp")) << input.path;
  }
}

// A picture of another format under this converter's name (a PNG picture
// named photo.jpg) is refused with a line that says what it is; the
// converter's own format, damaged, is never named as another.
TEST_P(ConverterProgram, SaysWhatAPictureOfAnotherFormatIs) {
  const Program& p = GetParam();
  TempFolder folder;
  const std::string other = samplesFolder() + "/" + p.other;
  RunResult r = runConverterProgram(programPath(p), other, folder.file("out.knp"));
  EXPECT_TRUE(isCleanRefusal(r, p.name, other));
  // The closing line break in the searched text pins the note to the end of the error line, for
  // example "; this is a PNG picture" and then nothing more.
  EXPECT_NE(r.err.find(std::string("; this is a ") + p.otherFormat + " picture\n"),
            std::string::npos)
      << r.err;
  // The sample's first bytes and nothing more: refused, but not as another.
  folder.write("cut", readFile(samplePath(p)).substr(0, 16));
  r = runConverterProgram(programPath(p), folder.file("cut"), folder.file("out.knp"));
  EXPECT_TRUE(isCleanRefusal(r, p.name, folder.file("cut")));
  // "this is a" is also the beginning of "this is an", so this one search rules out a note with
  // either article.
  EXPECT_EQ(r.err.find("this is a"), std::string::npos) << r.err;
}

TEST_P(ConverterProgram, RefusesAnOutputFolderThatDoesNotExist) {
  const Program& p = GetParam();
  TempFolder folder;
  const std::string out = folder.file("missing/out.knp");
  RunResult r = runConverterProgram(programPath(p), samplePath(p), out);
  // Even when the output is at fault the line begins with the program and the input, as for every
  // other refusal. The output path comes later, within the reason.
  EXPECT_TRUE(isCleanRefusal(r, p.name, samplePath(p)));
  EXPECT_NE(r.err.find(out), std::string::npos) << "the line names the output: " << r.err;
  // An empty folder shows two things: no output was left, and the missing parent folder was not
  // created to make room for it.
  EXPECT_TRUE(isEmptyFolder(folder.path()));
}

// On Linux every write to /dev/full fails with "no space left on device", so the opening succeeds
// and the failure comes while writing or flushing.
TEST_P(ConverterProgram, RefusesAFullDisk) {
  const Program& p = GetParam();
  RunResult r = runConverterProgram(programPath(p), samplePath(p), "/dev/full");
  EXPECT_TRUE(isCleanRefusal(r, p.name, samplePath(p)));
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << "the line names the output: " << r.err;
  // A converter removes its unfinished output after a failure. That must not extend to a device,
  // which a run with enough rights could really delete.
  EXPECT_TRUE(isCharacterDevice("/dev/full"));
}

INSTANTIATE_TEST_SUITE_P(Each, ConverterProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& param) {
                           // GoogleTest allows letters, digits and underscores in a parameter's
                           // name, so the dot in "JPG_ZUNO.EXE" has to go. Cutting at the first
                           // underscore leaves "JPG".
                           std::string name = param.param.name;
                           return name.substr(0, name.find('_'));
                         });

// ---------------------------------------------------------------- FAKE_ZUNO

const std::string kFake = FAKE_CONVERTER;

// The line gives width, height, kind of pixels, orientation and the source of the pixels: "data"
// when the bytes follow the header, "pattern" when the reader makes them up. An event and the row
// it happens at may come last, as in "1000 1000 grey 1 pattern kill 900".
std::string fakeHeader(const std::string& line) { return "FAKE " + line + "\n"; }

// Takes int so that values above 127 can be listed without a cast, and appends one character at a
// time so that zeros are kept, where a string literal converted to std::string would end at the
// first one.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Converts a FAKE picture; returns the run and the output's bytes.
struct Conversion {
  RunResult run;
  std::string output;
  // Kept apart from the bytes, so that a test can ask for the absence of the file itself and not
  // merely for empty contents.
  bool outputExists = false;
};

// The file names are fixed, so a second call in the same folder could mistake the first call's
// output for its own. Tests that convert several pictures therefore make a new folder for each.
Conversion convertFake(const TempFolder& folder, const std::string& picture,
                       std::optional<std::string> colourSpace = std::nullopt) {
  folder.write("in.fake", picture);
  Conversion c;
  c.run = runConverterProgram(kFake, folder.file("in.fake"), folder.file("out.knp"), colourSpace);
  c.outputExists = folder.exists("out.knp");
  c.output = folder.read("out.knp");
  return c;
}

TEST(FakeConverter, WritesTheKnpPictureOfAGreyRaster) {
  TempFolder folder;
  Conversion c = convertFake(folder, fakeHeader("3 2 grey 1 data") + bytes({1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(c.run.exitCode, 0) << describe(c.run);
  EXPECT_EQ(c.run.err, "");
  EXPECT_EQ(c.run.out, "");
  // After the six letters come three 16-bit numbers, low byte first: width 3, height 2, pixel kind
  // 8 for grey. The six pixels follow row by row without padding.
  EXPECT_EQ(c.output, "ZORVIK" + bytes({3, 0, 2, 0, 8, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(FakeConverter, KeepsAPalettePictureWithItsPalette) {
  TempFolder folder;
  std::string palette(768, '\0');
  // The bytes run 255, 254, ... 0 and start again, so entry 0 is 255, 254, 253. The three bytes of
  // an entry differ, which would expose a swapped colour order.
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<char>(255 - i % 256);
  Conversion c = convertFake(folder, fakeHeader("2 1 indexed 1 data") + palette + bytes({4, 9}));
  ASSERT_EQ(c.run.exitCode, 0) << describe(c.run);
  KnpFile knp = parseKnp(c.output);
  ASSERT_TRUE(knp.ok) << knp.problem;
  EXPECT_EQ(knp.pixelKind, 0);
  EXPECT_EQ(knp.palette, palette);
  // The pixels stay indexes into the palette. Had the picture been turned into grey, 4 and 9 would
  // have been replaced by the brightness of their entries.
  EXPECT_EQ(knp.pixels, bytes({4, 9}));
}

TEST(FakeConverter, TurnsColourIntoGreyWithTheFormulaTheEnvironmentNames) {
  struct Case {
    std::optional<std::string> value;
    int grey;  // of pure red: 77 NTSC, 85 HSV
    int warnings;
  };
  // An unset variable means the same as "0". An unknown value such as "7" does not stop the
  // conversion: it falls back to the same formula, 77 for red, and costs one warning line.
  const Case cases[] = {{std::nullopt, 77, 0}, {"0", 77, 0}, {"1", 85, 0}, {"7", 77, 1}};
  for (const Case& k : cases) {
    TempFolder folder;
    Conversion c = convertFake(folder, fakeHeader("1 1 rgb 1 data") + bytes({255, 0, 0}), k.value);
    const std::string shown = k.value.value_or("(unset)");
    ASSERT_EQ(c.run.exitCode, 0) << shown << ": " << describe(c.run);
    EXPECT_EQ(lineCount(c.run.err), k.warnings) << shown << ": " << c.run.err;
    if (k.warnings > 0) {
      EXPECT_EQ(c.run.err.rfind("FAKE_ZUNO: " + folder.file("in.fake") + ": warning: ", 0), 0u)
          << c.run.err;
    }
    EXPECT_EQ(c.output, "ZORVIK" + bytes({1, 0, 1, 0, 8, 0, k.grey})) << shown;
  }
}

TEST(FakeConverter, WritesThePictureUpright) {
  TempFolder folder;
  // Stored 3 x 2, orientation 8 (a quarter turn counter-clockwise to view).
  Conversion c = convertFake(folder, fakeHeader("3 2 grey 8 data") + bytes({1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(c.run.exitCode, 0) << describe(c.run);
  // The stored rows are 1 2 3 and 4 5 6. Turned counter-clockwise, the last column becomes the top
  // row, giving 3 6, then 2 5, then 1 4, in a picture 2 wide and 3 high.
  EXPECT_EQ(c.output, "ZORVIK" + bytes({2, 0, 3, 0, 8, 0, 3, 6, 2, 5, 1, 4}));
}

TEST(FakeConverter, TakesAnUnknownOrientationAsStoredAndSaysSo) {
  TempFolder folder;
  Conversion c = convertFake(folder, fakeHeader("2 1 grey 11 data") + bytes({1, 2}));
  ASSERT_EQ(c.run.exitCode, 0) << describe(c.run);
  EXPECT_EQ(lineCount(c.run.err), 1) << c.run.err;
  EXPECT_NE(c.run.err.find("warning: orientation 11"), std::string::npos) << c.run.err;
  // The same bytes as orientation 1 would give: a bad orientation costs a warning, not the
  // picture.
  EXPECT_EQ(c.output, "ZORVIK" + bytes({2, 0, 1, 0, 8, 0, 1, 2}));
}

TEST(FakeConverter, ReducesAPictureTooWideForTheFormatAndSaysSo) {
  TempFolder folder;
  Conversion c = convertFake(folder, fakeHeader("24577 2 grey 1 pattern"));
  ASSERT_EQ(c.run.exitCode, 0) << describe(c.run);
  EXPECT_EQ(lineCount(c.run.err), 1) << c.run.err;
  // The width is one more than the 24576 that parseKnp accepts. Both sides are divided by the same
  // factor and rounded up: 24577 / 2 gives 12289, and the height goes from 2 to 1 although it
  // would have fitted.
  EXPECT_NE(c.run.err.find("reduced by 2 to 12289 x 1"), std::string::npos) << c.run.err;
  KnpFile knp = parseKnp(c.output);
  ASSERT_TRUE(knp.ok) << knp.problem;
  EXPECT_EQ(knp.width, 12289);
  EXPECT_EQ(knp.height, 1);
  EXPECT_EQ(knp.pixelKind, 8);
  // Pixels (0,0) 0, (1,0) 7, (0,1) 13, (1,1) 20: mean 10.
  EXPECT_EQ(static_cast<uint8_t>(knp.pixels[0]), 10);
}

TEST(FakeConverter, ReducesAPictureTooTallOnceUprightOrOfTheLongestSide) {
  struct Case {
    const char* header;
    int width;
    int height;
  };
  // For the second case a factor of 32 gives 32768 rows, one too many for a signed 16-bit height.
  // With 33 it is 31775.03, rounded up to 31776, while the width of 1 stays 1 instead of
  // vanishing.
  const Case cases[] = {
      // Stored 40000 x 2, shown 2 x 40000 after a quarter turn: reduced by 2.
      {"40000 2 grey 6 pattern", 1, 20000},
      // The longest side any reader takes (2^20 pixels): reduced by 33, the
      // smallest factor that fits 32767 rows.
      {"1 1048576 grey 1 pattern", 1, 31776},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    Conversion c = convertFake(folder, fakeHeader(k.header));
    ASSERT_EQ(c.run.exitCode, 0) << k.header << ": " << describe(c.run);
    KnpFile knp = parseKnp(c.output);
    ASSERT_TRUE(knp.ok) << k.header << ": " << knp.problem;
    EXPECT_EQ(knp.width, k.width) << k.header;
    EXPECT_EQ(knp.height, k.height) << k.header;
  }
}

TEST(FakeConverter, RefusesInOneLineAndLeavesNothingWhenTheReaderFails) {
  struct Case {
    const char* event;
    const char* reason;
  };
  // Each event strikes at row 900 of 1000. The "multiline" reason must come out with its two words
  // on one line, since isCleanRefusal accepts a single line break, at the end.
  const Case cases[] = {
      {"fail", "damaged at row 900"},
      {"badalloc", "not enough memory to convert this picture"},
      {"multiline", "first second"},
      {"stop", "the reader stopped before the end of the picture"},
  };
  for (const Case& k : cases) {
    // Orientation 1 keeps the rows in stored order, while 6 is a quarter turn, where the first row
    // of the result needs a pixel from every stored row. Failures have to be tidied up in both
    // cases.
    for (const char* orientation : {"1", "6"}) {
      TempFolder folder;
      // 1000 x 1000: more than the write buffer is on disk when it fails.
      Conversion c = convertFake(folder, fakeHeader(std::string("1000 1000 grey ") + orientation +
                                                    " pattern " + k.event + " 900"));
      const std::string shown = std::string(k.event) + ", orientation " + orientation;
      EXPECT_TRUE(isCleanRefusal(c.run, "FAKE_ZUNO", folder.file("in.fake"))) << shown;
      EXPECT_NE(c.run.err.find(k.reason), std::string::npos) << shown << ": " << c.run.err;
      EXPECT_FALSE(c.outputExists) << shown;
    }
  }
}

// A reader that takes ever more memory reaches the address space the
// converter main holds its process to, a few times what the bounds let a
// decoder spend, and ends in a refusal that says so instead of in the
// machine's memory. (A sanitizer build cannot hold its address space.)
TEST(ConverterProgram, AReaderThatTakesEverMoreMemoryIsStoppedByTheGuard) {
  if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "a sanitizer build has no address-space guard";
  TempFolder folder;
  Conversion c = convertFake(folder, fakeHeader("100 100 grey 1 pattern hog 10"));
  EXPECT_TRUE(isCleanRefusal(c.run, "FAKE_ZUNO", folder.file("in.fake")));
  EXPECT_NE(c.run.err.find("not enough memory to convert this picture (a converter may use 1792 "
                           "MB of address space for a file of this size)"),
            std::string::npos)
      << c.run.err;
  EXPECT_FALSE(folder.exists("out.knp"));
}

// The note on another format comes from the converter main, so that every
// converter has it, the ones for PNG, WebP and HEIF too: FAKE_ZUNO, which
// reads none of them, names each.
TEST(FakeConverter, NamesTheFormatOfAPictureOfAnotherKind) {
  // The literal is split because "f" is a hexadecimal digit and would otherwise be read as part of
  // the \x18 escape. The length 8 is given because the text begins with zeros, which would end it
  // at once.
  const std::string ftyp = std::string(
      "\0\0\0\x18"
      "ftyp",
      8);
  struct Case {
    std::string picture;
    const char* note;  // empty: none
  };
  // The PNG and WebP beginnings hold zero bytes too, hence their explicit length of 16. These
  // pictures are mere beginnings: the note depends on the first bytes, not on a picture that can
  // be decoded.
  const Case cases[] = {
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), "; this is a PNG picture"},
      {std::string("RIFF\x24\0\0\0WEBPVP8L", 16), "; this is a WebP picture"},
      {ftyp + "heicmif1", "; this is a HEIF picture"},
      {ftyp + "avifmif1", "; this is an AVIF picture"},
      {readFile(samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg"), "; this is a JPEG picture"},
      {"ZORVIK" + bytes({2, 0, 1, 0, 8, 0, 7, 7}), "; this is a KNP picture"},
      {"just some text\n", ""},
      // Its own format, damaged: nothing to add.
      {fakeHeader("3 2 grey 1 data") + bytes({1, 2}), ""},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    Conversion c = convertFake(folder, k.picture);
    EXPECT_TRUE(isCleanRefusal(c.run, "FAKE_ZUNO", folder.file("in.fake"))) << k.note;
    if (*k.note == '\0') {
      EXPECT_EQ(c.run.err.find("this is a"), std::string::npos) << c.run.err;
    } else {
      // The notes are compared whole, article included, so "an AVIF" and "a HEIF" are told apart
      // although both files begin with the same kind of box.
      EXPECT_NE(c.run.err.find(std::string(k.note) + "\n"), std::string::npos) << c.run.err;
    }
  }
}

// SIGKILL cannot be caught, so the converter has no chance to remove its output. What protects a
// later reader is the order of writing: the ZORVIK signature must not be in the file while rows
// are still missing.
TEST(FakeConverter, AKilledConverterLeavesNoFileThatLooksComplete) {
  TempFolder folder;
  Conversion c = convertFake(folder, fakeHeader("1000 1000 grey 1 pattern kill 900"));
  EXPECT_EQ(c.run.signal, SIGKILL) << describe(c.run);
  if (c.outputExists) {
    // An empty file would pass the signature check below without proving anything, so rows must
    // have reached the disk.
    EXPECT_GT(c.output.size(), 0u) << "rows were written before the kill";
    EXPECT_NE(c.output.substr(0, 6), "ZORVIK");
  }
}

TEST(FakeConverter, NamesTheOutputAndTheReasonWhenItCannotWrite) {
  struct Case {
    std::string output;
    const char* reason;
  };
  TempFolder folder;
  std::filesystem::create_directory(folder.file("a folder"));
  const Case cases[] = {
      {folder.file("missing/out.knp"), "No such file or directory"},
      {"/dev/full", "No space left on device"},
      {folder.file("a folder"), "Is a directory"},
  };
  // One input serves all the cases, as the failures are all on the output side and leave it alone.
  folder.write("in.fake", fakeHeader("300 200 grey 1 pattern"));
  for (const Case& k : cases) {
    RunResult r = runConverterProgram(kFake, folder.file("in.fake"), k.output);
    EXPECT_TRUE(isCleanRefusal(r, "FAKE_ZUNO", folder.file("in.fake"))) << k.output;
    EXPECT_NE(r.err.find(k.output + ": " + k.reason), std::string::npos) << r.err;
  }
  // Tidying up after a failure may remove just what the converter made itself: the folder and the
  // device that stood at the output path must survive.
  EXPECT_FALSE(folder.exists("missing"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("a folder")));
  EXPECT_TRUE(isCharacterDevice("/dev/full"));
}

TEST(FakeConverter, RefusesPicturesTheReaderRefusesBeforeCreatingTheOutput) {
  // The limits are tested from just outside: 1048577 is one more than the longest side that an
  // earlier test converts, tried as height and as width. With 40000 x 40000 each side is allowed
  // and the product is what gets refused.
  const std::string pictures[] = {
      "not a picture at all\n",
      fakeHeader("3 2 grey 1 data") + bytes({1, 2, 3}),  // ends inside the pixels
      fakeHeader("0 5 grey 1 pattern"),
      fakeHeader("40000 40000 grey 1 pattern"),  // 1.6 billion pixels
      fakeHeader("1 1048577 grey 1 pattern"),    // a side longer than any reader takes
      fakeHeader("1048577 1 rgb 1 pattern"),
  };
  for (const std::string& picture : pictures) {
    TempFolder folder;
    Conversion c = convertFake(folder, picture);
    EXPECT_TRUE(isCleanRefusal(c.run, "FAKE_ZUNO", folder.file("in.fake"))) << picture;
    EXPECT_FALSE(c.outputExists) << picture;
  }
}

}  // namespace
}  // namespace kantero::testing
