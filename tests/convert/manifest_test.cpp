// SPDX-License-Identifier: Apache-2.0
// Every sample picture of tests/samples/MANIFEST.tsv through its converter.
//
// One test per manifest row, grouped by format, so that
//   convert_manifest_test --gtest_filter='bmp/*'
// runs the BMP rows only (also gif/, jpeg/, tiff/, mag/, pi/, png/, webp/,
// heif/; the heif rows hold HEIC and AVIF files). A test name is the expected class followed
// by the file's path, e.g. jpeg/Manifest.Sample/good_exif_orientation_examples_Landscape_6_jpg.
//
// good rows: the reader decodes the file in this process; the raster as
// stored, expanded to RGB, must have the manifest's size, orientation and
// sha256_rgb, and the raster after the orientation stage the displayed size
// and sha256_rgb_oriented. Where the samples README allows a difference of
// 1 (16-bit samples, BMP bit-field data, YCCK JPEG) a hash cannot show how
// far apart two rasters are, so a mismatch there is recorded as a note and
// a property, not a failure. Then the real converter program must convert
// the file into a whole KNP picture of the displayed size, and say in a
// warning how many frames a file of several holds, for the formats whose
// converters count them.
//
// should-be-rejected rows: the program must refuse the file cleanly: exit 1,
// one line "PROGRAM: FILE: reason" on standard error, no output.
//
// questionable and truncated-or-corrupt rows: the program may convert the
// file (a whole KNP picture, of the manifest's size where it gives one) or
// refuse it cleanly, but never crash or hang.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/orient.h"
#include "convert/program_checks.h"
#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

struct Row {
  std::string path;  // as in the manifest
  std::string format;
  std::string variant;
  std::optional<int> width;  // as stored; none where the manifest says "-"
  std::optional<int> height;
  std::string colourType;
  int orientation = 1;
  int frames = 1;
  std::string sha;          // "-" when the manifest has none
  std::string shaOriented;  // "=" when the same as sha
  std::string expected;
  std::string notes;
  int line = 0;         // in MANIFEST.tsv
  std::string problem;  // set when the line cannot be used
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.path; }

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream s(line);
  std::string field;
  while (std::getline(s, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

std::optional<int> number(const std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  return std::stoi(text);
}

std::string manifestPath() { return samplesFolder() + "/MANIFEST.tsv"; }

std::vector<Row> readManifest() {
  std::vector<Row> rows;
  std::ifstream in(manifestPath());
  std::string line;
  if (!std::getline(in, line)) return rows;
  std::map<std::string, size_t> column;
  const std::vector<std::string> names = splitTabs(line);
  for (size_t i = 0; i < names.size(); ++i) column[names[i]] = i;
  int lineNumber = 1;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty()) continue;
    const std::vector<std::string> f = splitTabs(line);
    auto field = [&](const char* name) -> std::string {
      auto it = column.find(name);
      return it != column.end() && it->second < f.size() ? f[it->second] : std::string();
    };
    Row row;
    row.line = lineNumber;
    row.path = field("path");
    row.format = field("format");
    row.variant = field("variant");
    row.width = number(field("width"));
    row.height = number(field("height"));
    row.colourType = field("colour_type");
    row.orientation = number(field("orientation")).value_or(1);
    row.frames = number(field("frames")).value_or(1);
    row.sha = field("sha256_rgb");
    row.shaOriented = field("sha256_rgb_oriented");
    row.expected = field("expected");
    row.notes = field("notes");
    if (f.size() != names.size()) {
      row.problem =
          "has " + std::to_string(f.size()) + " fields, the header " + std::to_string(names.size());
    }
    rows.push_back(row);
  }
  return rows;
}

const std::vector<Row>& manifest() {
  static const std::vector<Row> rows = readManifest();
  return rows;
}

std::vector<Row> rowsOf(const std::string& format) {
  std::vector<Row> rows;
  for (const Row& row : manifest()) {
    if (row.format == format) rows.push_back(row);
  }
  return rows;
}

// The large photographs are kept outside tests/samples, in samples/.
std::string fileOf(const Row& row) {
  if (row.path.rfind("large/", 0) == 0) {
    return sourceFolder() + "/samples/" + std::filesystem::path(row.path).filename().string();
  }
  return samplesFolder() + "/" + row.path;
}

struct Converter {
  convert::Reader reader;
  const char* program;
};

std::optional<Converter> converterFor(const std::string& format) {
  static const std::map<std::string, Converter> converters = {
      {"bmp", {convert::readBmp, "BMP_ZUNO.EXE"}},
      {"gif", {convert::readGif, "GIF_ZUNO.EXE"}},
      {"jpeg", {convert::readJpeg, "JPG_ZUNO.EXE"}},
      {"tiff", {convert::readTiff, "TIF_ZUNO.EXE"}},
      {"mag", {convert::readMag, "MAG_ZUNO.EXE"}},
      {"pi", {convert::readPi, "PI_ZUNO.EXE"}},
      {"png", {convert::readPng, "PNG_ZUNO.EXE"}},
      {"webp", {convert::readWebp, "WEBP_ZUNO.EXE"}},
      {"heif", {convert::readHeif, "HEIF_ZUNO.EXE"}},
  };
  auto it = converters.find(format);
  if (it == converters.end()) return std::nullopt;
  return it->second;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Rows where the samples README allows the decode to differ by 1 from the
// reference: 16-bit samples, BMP bit-field data, YCCK JPEG.
bool mayDifferByOne(const Row& row) {
  const std::string all = lower(row.variant + " " + row.colourType + " " + row.notes);
  if (all.find("16 bit") != std::string::npos || all.find("16-bit") != std::string::npos ||
      all.find("16bit") != std::string::npos || all.find("rounding") != std::string::npos) {
    return true;
  }
  if (all.find("ycck") != std::string::npos) return true;
  if (row.format == "bmp") {
    return all.find("bitfields") != std::string::npos || all.find("16 bpp") != std::string::npos ||
           all.find("64 bpp") != std::string::npos;
  }
  return false;
}

// Formats whose converter says in a warning how many frames a file of
// several holds ("holds 33 frames").
bool saysFramesLeftOut(const std::string& format) { return format == "gif"; }

bool turnsSideways(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size a converter writes: the displayed size.
std::optional<std::pair<int, int>> shownSize(const Row& row) {
  if (!row.width || !row.height) return std::nullopt;
  if (turnsSideways(row.orientation)) return std::make_pair(*row.height, *row.width);
  return std::make_pair(*row.width, *row.height);
}

std::string where(const Row& row) {
  return row.path + " (MANIFEST.tsv line " + std::to_string(row.line) + ", " + row.expected + ")";
}

// Every line of standard error is a warning of this program about this file.
::testing::AssertionResult onlyWarnings(const std::string& err, const std::string& program,
                                        const std::string& file) {
  std::stringstream s(err);
  std::string line;
  const std::string prefix = program + ": " + file + ": warning: ";
  while (std::getline(s, line)) {
    if (line.rfind(prefix, 0) != 0) {
      return ::testing::AssertionFailure() << "a converter that succeeds writes only lines \""
                                           << prefix << "...\"; got \"" << line << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

// Compares a hash; a mismatch where a difference of 1 is allowed becomes a
// note instead of a failure.
void compareHash(const Row& row, const char* which, const std::string& expected,
                 const std::string& actual) {
  if (expected == "-" || expected.empty()) return;
  if (actual == expected) return;
  if (mayDifferByOne(row)) {
    std::cout << "note: " << where(row) << ": " << which << " differs (the README allows a "
              << "difference of 1 here, which a hash cannot show): manifest " << expected
              << ", decoded " << actual << "\n";
    ::testing::Test::RecordProperty(std::string(which) + "_mismatch", actual);
    return;
  }
  ADD_FAILURE() << where(row) << ": " << which << " of the decoded raster is " << actual
                << ", the manifest says " << expected;
}

class Manifest : public ::testing::TestWithParam<Row> {
 protected:
  void checkGood(const Row& row, const Converter& converter);
  void checkRefused(const Row& row, const Converter& converter);
  void checkConvertedOrRefused(const Row& row, const Converter& converter);
};

void Manifest::checkGood(const Row& row, const Converter& converter) {
  const std::string file = fileOf(row);
  RgbHashSink stored;
  RgbHashSink shown;
  convert::OrientStage orient(shown);
  TeeSink both(stored, orient);
  convert::setDiagnosticNames(converter.program, file.c_str());
  try {
    converter.reader(file.c_str(), both);
  } catch (const std::exception& e) {
    FAIL() << where(row) << ": the reader refused a good sample: " << e.what();
  }
  ASSERT_EQ(stored.begins, 1) << where(row) << ": begin() calls";
  ASSERT_EQ(stored.ends, 1) << where(row) << ": end() calls";
  const convert::RasterInfo& info = stored.info();
  EXPECT_EQ(stored.rows, info.height) << where(row) << ": rows given against the height";
  if (row.width && row.height) {
    EXPECT_TRUE(info.width == *row.width && info.height == *row.height)
        << where(row) << ": the reader gives " << info.width << " x " << info.height
        << ", the manifest says " << *row.width << " x " << *row.height;
  }
  EXPECT_EQ(info.orientation, row.orientation) << where(row) << ": orientation reported";
  compareHash(row, "sha256_rgb", row.sha, stored.digest);

  const std::string orientedSha = row.shaOriented == "=" ? row.sha : row.shaOriented;
  if (auto size = shownSize(row)) {
    EXPECT_TRUE(shown.info().width == size->first && shown.info().height == size->second)
        << where(row) << ": upright the picture is " << shown.info().width << " x "
        << shown.info().height << ", expected " << size->first << " x " << size->second;
  }
  compareHash(row, "sha256_rgb_oriented", orientedSha, shown.digest);

  // The program writes the same picture, upright, as a whole KNP file.
  TempFolder folder;
  RunResult r =
      runConverterProgram(binFolder() + "/" + converter.program, file, folder.file("out.knp"));
  ASSERT_EQ(r.exitCode, 0) << where(row) << ": " << converter.program << ": " << describe(r);
  EXPECT_TRUE(onlyWarnings(r.err, converter.program, file)) << where(row);
  if (saysFramesLeftOut(row.format)) {
    const std::string count = "holds " + std::to_string(row.frames) + " frames";
    EXPECT_EQ(r.err.find(count) != std::string::npos, row.frames > 1)
        << where(row) << ": a file of " << row.frames << " frames; stderr \"" << r.err << "\"";
  }
  KnpFile knp = parseKnp(folder.read("out.knp"));
  ASSERT_TRUE(knp.ok) << where(row) << ": the KNP file " << knp.problem;
  EXPECT_TRUE(knp.width == shown.info().width && knp.height == shown.info().height)
      << where(row) << ": the KNP file is " << knp.width << " x " << knp.height << ", upright "
      << shown.info().width << " x " << shown.info().height;
  EXPECT_EQ(knp.pixelKind, info.format == convert::PixelFormat::kIndexed ? 0 : 8)
      << where(row) << ": pixel kind for a raster of format " << static_cast<int>(info.format);
}

void Manifest::checkRefused(const Row& row, const Converter& converter) {
  const std::string file = fileOf(row);
  TempFolder folder;
  RunResult r =
      runConverterProgram(binFolder() + "/" + converter.program, file, folder.file("out.knp"));
  EXPECT_TRUE(isCleanRefusal(r, converter.program, file)) << where(row);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()))
      << where(row) << ": the refused conversion left output behind";
}

void Manifest::checkConvertedOrRefused(const Row& row, const Converter& converter) {
  const std::string file = fileOf(row);
  TempFolder folder;
  RunResult r =
      runConverterProgram(binFolder() + "/" + converter.program, file, folder.file("out.knp"));
  ASSERT_FALSE(r.timedOut) << where(row) << ": " << describe(r);
  ASSERT_EQ(r.signal, 0) << where(row) << ": " << describe(r);
  if (r.exitCode == 0) {
    EXPECT_TRUE(onlyWarnings(r.err, converter.program, file)) << where(row);
    KnpFile knp = parseKnp(folder.read("out.knp"));
    ASSERT_TRUE(knp.ok) << where(row) << ": converted, but the KNP file " << knp.problem;
    if (auto size = shownSize(row)) {
      EXPECT_TRUE(knp.width == size->first && knp.height == size->second)
          << where(row) << ": converted to " << knp.width << " x " << knp.height
          << ", the manifest's picture is " << size->first << " x " << size->second << " upright";
    }
    return;
  }
  EXPECT_TRUE(isCleanRefusal(r, converter.program, file))
      << where(row) << ": neither converted nor cleanly refused";
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()))
      << where(row) << ": the refused conversion left output behind";
}

TEST_P(Manifest, Sample) {
  const Row& row = GetParam();
  ASSERT_TRUE(row.problem.empty()) << where(row) << ": " << row.problem;
  std::optional<Converter> converter = converterFor(row.format);
  if (!converter) GTEST_SKIP() << "no converter reads " << row.format << " pictures";
  ASSERT_TRUE(std::filesystem::is_regular_file(fileOf(row)))
      << where(row) << ": " << fileOf(row) << " is missing";
  RecordProperty("sample", row.path);
  if (row.expected == "good") {
    checkGood(row, *converter);
  } else if (row.expected == "should-be-rejected") {
    checkRefused(row, *converter);
  } else if (row.expected == "questionable" || row.expected == "truncated-or-corrupt") {
    checkConvertedOrRefused(row, *converter);
  } else {
    FAIL() << where(row) << ": unknown expected class \"" << row.expected << "\"";
  }
}

std::string testName(const ::testing::TestParamInfo<Row>& param) {
  const Row& row = param.param;
  std::string path = row.path;
  const size_t slash = path.find('/');
  // The format's own folder is the test group already.
  if (slash != std::string::npos && path.compare(0, slash, row.format) == 0) {
    path = path.substr(slash + 1);
  }
  std::string name = row.expected + "_" + path;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Manifest);
INSTANTIATE_TEST_SUITE_P(bmp, Manifest, ::testing::ValuesIn(rowsOf("bmp")), testName);
INSTANTIATE_TEST_SUITE_P(gif, Manifest, ::testing::ValuesIn(rowsOf("gif")), testName);
INSTANTIATE_TEST_SUITE_P(jpeg, Manifest, ::testing::ValuesIn(rowsOf("jpeg")), testName);
INSTANTIATE_TEST_SUITE_P(tiff, Manifest, ::testing::ValuesIn(rowsOf("tiff")), testName);
INSTANTIATE_TEST_SUITE_P(mag, Manifest, ::testing::ValuesIn(rowsOf("mag")), testName);
INSTANTIATE_TEST_SUITE_P(pi, Manifest, ::testing::ValuesIn(rowsOf("pi")), testName);
INSTANTIATE_TEST_SUITE_P(png, Manifest, ::testing::ValuesIn(rowsOf("png")), testName);
INSTANTIATE_TEST_SUITE_P(webp, Manifest, ::testing::ValuesIn(rowsOf("webp")), testName);
INSTANTIATE_TEST_SUITE_P(heif, Manifest, ::testing::ValuesIn(rowsOf("heif")), testName);

// The table itself: every row usable and of a format the groups above cover,
// so that no sample silently drops out of the test.
TEST(ManifestFile, EveryRowIsUsableAndCovered) {
  const std::vector<Row>& rows = manifest();
  ASSERT_GT(rows.size(), 100u) << manifestPath() << " is missing or nearly empty";
  const std::vector<std::string> formats = {"bmp", "gif", "jpeg", "tiff", "mag",
                                            "pi",  "png", "webp", "heif"};
  const std::vector<std::string> classes = {"good", "should-be-rejected", "questionable",
                                            "truncated-or-corrupt"};
  for (const Row& row : rows) {
    EXPECT_TRUE(row.problem.empty()) << where(row) << ": " << row.problem;
    EXPECT_NE(std::find(formats.begin(), formats.end(), row.format), formats.end())
        << where(row) << ": format " << row.format;
    EXPECT_NE(std::find(classes.begin(), classes.end(), row.expected), classes.end())
        << where(row) << ": class " << row.expected;
    EXPECT_TRUE(std::filesystem::is_regular_file(fileOf(row))) << where(row) << ": " << fileOf(row);
    if (row.expected == "good") {
      EXPECT_TRUE(row.width && row.height && row.sha.size() == 64)
          << where(row) << ": a good row needs a size and a hash";
    }
  }
}

}  // namespace
}  // namespace kantero::testing
