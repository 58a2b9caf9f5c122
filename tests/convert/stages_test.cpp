// SPDX-License-Identifier: Apache-2.0
// The stages between a reader and the KNP picture file: orientation, grey
// conversion, reduction and the writer, each on small rasters whose every
// output pixel is known.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "common/grey_formula.h"
#include "convert/grey_stage.h"
#include "convert/knp_writer.h"
#include "convert/orient.h"
#include "convert/reduce.h"
#include "convert/scratch_space.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

using convert::ConvertError;
using convert::PixelFormat;
using convert::RasterInfo;

using Rows = std::vector<std::vector<uint8_t>>;

// The width comes from the first row alone: its byte count divided by the bytes per pixel, so an
// RGB row of 24 bytes is 8 pixels wide. The rows must therefore all have the same length, because
// the sinks read that width from each row pointer. No rows at all give a picture of 0 x 0.
Raster makeRaster(PixelFormat format, int orientation, const Rows& rows) {
  Raster raster;
  raster.info.format = format;
  raster.info.orientation = orientation;
  raster.info.height = static_cast<int32_t>(rows.size());
  raster.info.width =
      static_cast<int32_t>(rows.empty() ? 0 : rows[0].size() / convert::bytesPerPixel(format));
  raster.rows = rows;
  return raster;
}

// Runs a raster through one OrientStage and returns what came out;
// heldBytes: the largest picture the stage holds in memory.
Raster oriented(Raster raster, int orientation, int64_t heldBytes = convert::kMaxHeldPictureBytes) {
  // Overrides whatever orientation the raster came with. That is what lets the tests nest calls:
  // each result comes out marked 1, and the next call marks its own copy with the turn it wants.
  raster.info.orientation = orientation;
  CollectSink sink;
  convert::OrientStage stage(sink, heldBytes);
  play(raster, stage);
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(sink.ends, 1);
  EXPECT_EQ(sink.raster.info.orientation, 1);
  return sink.raster;
}

// ---------------------------------------------------------------- orientation

// The stored picture (3 wide, 2 high)
//   1 2 3
//   4 5 6
// and how each orientation shows it.
struct OrientationCase {
  int orientation;
  // Doubles as the expected size: orientations 5 to 8 have three rows of two pixels here, because
  // they swap width and height.
  Rows shown;
};

class OrientationTable : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationTable, PutsEveryPixelWhereTheOrientationShowsIt) {
  const OrientationCase& c = GetParam();
  Raster stored = makeRaster(PixelFormat::kGrey, 1, {{1, 2, 3}, {4, 5, 6}});
  Raster shown = oriented(stored, c.orientation);
  // Grey takes one byte per pixel, so the length of a shown row is also its width.
  EXPECT_EQ(shown.info.width, static_cast<int32_t>(c.shown[0].size()));
  EXPECT_EQ(shown.info.height, static_cast<int32_t>(c.shown.size()));
  EXPECT_EQ(shown.rows, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    AllEight, OrientationTable,
    ::testing::Values(OrientationCase{1, {{1, 2, 3}, {4, 5, 6}}},
                      OrientationCase{2, {{3, 2, 1}, {6, 5, 4}}},     // mirror left-right
                      OrientationCase{3, {{6, 5, 4}, {3, 2, 1}}},     // rotate 180
                      OrientationCase{4, {{4, 5, 6}, {1, 2, 3}}},     // mirror top-bottom
                      OrientationCase{5, {{1, 4}, {2, 5}, {3, 6}}},   // transpose
                      OrientationCase{6, {{4, 1}, {5, 2}, {6, 3}}},   // 90 clockwise
                      OrientationCase{7, {{6, 3}, {5, 2}, {4, 1}}},   // transverse
                      OrientationCase{8, {{3, 6}, {2, 5}, {1, 4}}}),  // 90 counter-clockwise
    [](const ::testing::TestParamInfo<OrientationCase>& param) {
      // Test names may hold only letters, digits and underscores, and must differ within the
      // suite, so the name is built from the orientation number alone.
      return "orientation" + std::to_string(param.param.orientation);
    });

// An RGB picture larger than the stage's band of rows, every pixel distinct,
// so that a pixel put in the wrong place or a band seam shows.
Raster distinctRgb(int32_t width, int32_t height) {
  // Red holds x and green holds y, so pixels stay distinct up to 256 in either direction. Blue
  // mixes both and wraps: pixel (10, 4) is 10, 4, 82, and pixel (69, 44) has blue 615 - 512 = 103.
  Rows rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      rows[y].push_back(static_cast<uint8_t>(x));
      rows[y].push_back(static_cast<uint8_t>(y));
      rows[y].push_back(static_cast<uint8_t>(x * 7 + y * 3));
    }
  }
  return makeRaster(PixelFormat::kRgb, 1, rows);
}

// No expected picture is written out here. The turns are checked against one another, which works
// at any size, while the small table above fixes which turn each number means.
TEST(OrientStage, TurnsOnALargerRgbPictureAgreeWithEachOther) {
  const Raster stored = distinctRgb(70, 45);
  const Raster mirroredLeftRight = oriented(stored, 2);
  // Turning back or twice over.
  EXPECT_EQ(oriented(oriented(stored, 6), 8).rows, stored.rows);
  // Transpose and transverse each undo themselves, unlike the quarter turns 6 and 8, which undo
  // each other.
  EXPECT_EQ(oriented(oriented(stored, 5), 5).rows, stored.rows);
  EXPECT_EQ(oriented(oriented(stored, 7), 7).rows, stored.rows);
  // Two quarter turns make a half turn, and so do the two mirrors one after the other.
  EXPECT_EQ(oriented(oriented(stored, 6), 6).rows, oriented(stored, 3).rows);
  EXPECT_EQ(oriented(mirroredLeftRight, 4).rows, oriented(stored, 3).rows);
  // A quarter turn is a transpose followed by a mirror.
  EXPECT_EQ(oriented(oriented(stored, 5), 2).rows, oriented(stored, 6).rows);
  EXPECT_EQ(oriented(oriented(stored, 5), 4).rows, oriented(stored, 8).rows);
  EXPECT_EQ(oriented(oriented(stored, 5), 3).rows, oriented(stored, 7).rows);
  Raster turned = oriented(stored, 6);
  EXPECT_EQ(turned.info.width, 45);
  EXPECT_EQ(turned.info.height, 70);
  // Displayed (0, 0) of a clockwise turn is the stored bottom-left pixel.
  EXPECT_EQ(turned.rows[0][0], 0);
  // Bytes 0 and 1 of the row are the red and green of one pixel, that is, its stored x and y: x =
  // 0 and y = 44, the last of the 45 rows.
  EXPECT_EQ(turned.rows[0][1], 44);
}

// A picture larger than the stage holds in memory is turned from a scratch
// file on disk, a band of rows at a time: bands of one row and of many,
// parts of rows read one by one (a wide picture) or in blocks of whole rows
// (a narrow one); every pixel where the turn in memory puts it.
TEST(OrientStage, TurnsAPictureOnDiskAsInMemory) {
  // 5000 x 3 grey pixels are 15000 bytes, and the 70 x 45 RGB picture is 9450, so the bounds 0 and
  // 3000 lie below both. Values wrap at 256, but neighbours differ by 13 and rows by 101, so a
  // shifted pixel still shows.
  Rows wide(3);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 5000; ++x) wide[y].push_back(static_cast<uint8_t>(x * 13 + y * 101));
  }
  const Raster pictures[] = {distinctRgb(70, 45), makeRaster(PixelFormat::kGrey, 1, wide)};
  for (const Raster& stored : pictures) {
    // Starts at 2 because orientation 1 is handed on row by row and never needs the picture held.
    for (int orientation = 2; orientation <= 8; ++orientation) {
      const Raster inMemory = oriented(stored, orientation);
      for (int64_t heldBytes : {0, 3000, 40000}) {
        // The checks inside oriented() cannot say which picture, turn or bound they failed on; the
        // trace adds that to their messages too.
        SCOPED_TRACE(std::to_string(stored.info.width) + " wide, orientation " +
                     std::to_string(orientation) + ", held " + std::to_string(heldBytes));
        const Raster onDisk = oriented(stored, orientation, heldBytes);
        EXPECT_EQ(onDisk.info.width, inMemory.info.width);
        EXPECT_EQ(onDisk.rows, inMemory.rows);
      }
    }
  }
}

// Up to its bound a picture is held in memory, beyond it on disk (in
// TMPDIR); either way every byte reads back as it was written, in pieces
// of any size at any offset.
TEST(ScratchSpace, HoldsUpToItsBoundInMemoryAndMoreOnDiskReadingBackWhatWasWritten) {
  TempFolder folder;
  const char* before = std::getenv("TMPDIR");
  // A copy is needed because the setenv below may overwrite or invalidate the text that getenv
  // pointed to.
  const std::string kept = before != nullptr ? before : "";
  setenv("TMPDIR", folder.path().c_str(), 1);
  struct Case {
    uint64_t bytes;
    int64_t heldBytes;
    bool inMemory;
  };
  // The bound is inclusive: 1000 bytes with 1000 held stay in memory, 1001 go to disk. An empty
  // space with nothing held still counts as in memory, so memory() must not be null even for 0
  // bytes.
  const Case cases[] = {{1000, 1000, true}, {1001, 1000, false}, {1000, 0, false}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.heldBytes) + " held");
    convert::ScratchSpace space(c.bytes, c.heldBytes);
    EXPECT_EQ(space.memory() != nullptr, c.inMemory);
    std::vector<uint8_t> written(c.bytes);
    // i * 7 alone would repeat every 256 bytes and hide a piece that landed a whole block off.
    // Adding i / 256 shifts each block by one: byte 0 is 0, byte 256 is 1.
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint8_t>(i * 7 + i / 256);
    // Back to front, in pieces of 1, 2, 3, ... bytes.
    for (uint64_t end = c.bytes, piece = 1; end > 0; piece = piece % 37 + 1) {
      // The piece length runs from 1 to 37 and starts over, and the last one is cut to what is
      // left so that it begins at offset 0. For 1000 bytes the first writes go to offsets 999, 997
      // and 994. With 0 bytes neither this loop nor the reading loop runs.
      const uint64_t length = std::min(piece, end);
      space.write(end - length, written.data() + (end - length), length);
      end -= length;
    }
    std::vector<uint8_t> read(c.bytes);
    for (uint64_t at = 0; at < c.bytes; at += 300) {
      // The reads are cut differently from the writes, so one read spans many written pieces. The
      // last is shortened: for 1001 bytes it takes 101 bytes at offset 900.
      space.read(at, read.data() + at, std::min<uint64_t>(300, c.bytes - at));
    }
    EXPECT_EQ(read, written);
  }
  // A variable that was unset must be removed again, since setting it to an empty string would not
  // be the same state for the tests that follow.
  if (before != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  // The file on disk has no name: nothing is left in TMPDIR.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(OrientStage, PassesOrientationOneRowByRowWithoutHoldingThePicture) {
  CollectSink sink;
  convert::OrientStage stage(sink);
  Raster stored = makeRaster(PixelFormat::kGrey, 1, {{1, 2}, {3, 4}});
  stage.begin(stored.info);
  EXPECT_EQ(sink.begins, 1);
  stage.row(stored.rows[0].data());
  // Checked before the second row is fed, which is what proves that the stage does not wait for
  // the whole picture. The assertion also guards the index on the next line.
  ASSERT_EQ(sink.raster.rows.size(), 1u);
  EXPECT_EQ(sink.raster.rows[0], stored.rows[0]);
  stage.row(stored.rows[1].data());
  stage.end();
  EXPECT_EQ(sink.raster.rows, stored.rows);
}

TEST(OrientStage, KeepsThePaletteOfAnIndexedPicture) {
  Raster stored = makeRaster(PixelFormat::kIndexed, 6, {{0, 1}});
  // Byte 3 is the red of palette entry 1, as each entry takes three bytes.
  stored.info.palette[3] = 200;
  Raster shown = oriented(stored, 6);
  EXPECT_EQ(shown.info.format, PixelFormat::kIndexed);
  EXPECT_EQ(shown.info.palette[3], 200);
  // Turned clockwise, the left pixel of a single row ends up on top. The indices move as they are
  // and are not looked up in the palette.
  EXPECT_EQ(shown.rows, (Rows{{0}, {1}}));
}

TEST(OrientStage, TakesAnOrientationOutsideOneToEightAsStoredWithAWarning) {
  for (int orientation : {0, 9, -3}) {
    Raster stored = makeRaster(PixelFormat::kGrey, orientation, {{1, 2, 3}, {4, 5, 6}});
    CollectSink sink;
    convert::OrientStage stage(sink);
    ::testing::internal::CaptureStderr();
    play(stored, stage);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sink.raster.rows, stored.rows) << "orientation " << orientation;
    EXPECT_EQ(sink.raster.info.orientation, 1);
    EXPECT_NE(err.find("warning: orientation " + std::to_string(orientation)), std::string::npos)
        << err;
    // One line for the whole picture, not one for each row.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// Orientation 1 passes rows straight on while 6 has to gather them first, so the row count is
// tested on both ways through the stage. With a height of 2, end() after one row must throw, and
// so must a third row() itself, without waiting for end().
TEST(OrientStage, RefusesMoreOrFewerRowsThanTheHeight) {
  for (int orientation : {1, 6}) {
    Raster stored = makeRaster(PixelFormat::kGrey, orientation, {{1}, {2}});
    {
      CollectSink sink;
      convert::OrientStage stage(sink);
      stage.begin(stored.info);
      stage.row(stored.rows[0].data());
      EXPECT_THROW(stage.end(), ConvertError) << "orientation " << orientation;
    }
    {
      CollectSink sink;
      convert::OrientStage stage(sink);
      stage.begin(stored.info);
      stage.row(stored.rows[0].data());
      stage.row(stored.rows[1].data());
      EXPECT_THROW(stage.row(stored.rows[1].data()), ConvertError) << "orientation " << orientation;
    }
  }
}

// ---------------------------------------------------------------- grey

// Sets or removes KANTERO_COLOURSPACE for one scope.
class ColourSpaceVariable {
 public:
  explicit ColourSpaceVariable(const char* value) {
    if (value == nullptr) {
      unsetenv("KANTERO_COLOURSPACE");
    } else {
      setenv("KANTERO_COLOURSPACE", value, 1);
    }
  }
  // Leaves the variable unset rather than putting an earlier value back, so nothing set here
  // reaches a later test.
  ~ColourSpaceVariable() { unsetenv("KANTERO_COLOURSPACE"); }
};

struct ColourSpaceCase {
  const char* value;  // nullptr: unset
  int16_t expected;
  bool warns;
};

// Only the exact text "1" selects HSV. Unset, empty and "0" quietly mean NTSC; anything else, even
// "01" or " 1", also falls back to NTSC but with one line of warning.
TEST(GreyStage, ColourSpaceComesFromTheEnvironment) {
  const ColourSpaceCase cases[] = {
      {nullptr, kNtsc, false}, {"", kNtsc, false},   {"0", kNtsc, false}, {"1", kHsv, false},
      {"2", kNtsc, true},      {"hsv", kNtsc, true}, {"01", kNtsc, true}, {" 1", kNtsc, true},
  };
  for (const ColourSpaceCase& c : cases) {
    ColourSpaceVariable variable(c.value);
    ::testing::internal::CaptureStderr();
    const int16_t colourSpace = convert::colourSpaceFromEnvironment();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Building a std::string from a null pointer is undefined, so the unset case gets its own
    // text.
    const std::string shown = c.value == nullptr ? "(unset)" : std::string("\"") + c.value + "\"";
    EXPECT_EQ(colourSpace, c.expected) << shown;
    if (c.warns) {
      EXPECT_NE(err.find("warning: KANTERO_COLOURSPACE"), std::string::npos) << shown << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << shown << err;
    } else {
      EXPECT_EQ(err, "") << shown;
    }
  }
}

// Both formulas round by adding before an integer division. Pure red gives (765 + 5) / 10 = 77 and
// (255 + 1) / 3 = 85. Reds of 2 and 1 sit on either side of a rounding step: NTSC gives 11 / 10 =
// 1 and 8 / 10 = 0, HSV 3 / 3 = 1 and 2 / 3 = 0.
TEST(GreyStage, TurnsRgbIntoGreyWithTheChosenFormula) {
  // R, G, B, NTSC grey (3R + 6G + B + 5) div 10, HSV grey (R + G + B + 1) div 3.
  const uint8_t pixels[][5] = {
      {0, 0, 0, 0, 0},     {255, 255, 255, 255, 255}, {255, 0, 0, 77, 85}, {0, 255, 0, 153, 85},
      {0, 0, 255, 26, 85}, {10, 20, 30, 18, 20},      {2, 0, 0, 1, 1},     {1, 0, 0, 0, 0},
  };
  std::vector<uint8_t> rgb;
  // Takes just the first three numbers of each entry; the other two are the expected greys.
  for (const auto& p : pixels) rgb.insert(rgb.end(), p, p + 3);
  for (int16_t colourSpace : {kNtsc, kHsv}) {
    CollectSink sink;
    convert::GreyStage stage(colourSpace, sink);
    play(makeRaster(PixelFormat::kRgb, 3, {rgb, rgb}), stage);
    ASSERT_EQ(sink.raster.info.format, PixelFormat::kGrey);
    EXPECT_EQ(sink.raster.info.width, 8);
    EXPECT_EQ(sink.raster.info.orientation, 3) << "the orientation is handed on untouched";
    ASSERT_EQ(sink.raster.rows.size(), 2u);
    for (size_t i = 0; i < std::size(pixels); ++i) {
      // Looks at the second of two equal rows, so a stage that gets only its first row right would
      // fail.
      EXPECT_EQ(sink.raster.rows[1][i], pixels[i][colourSpace == kHsv ? 4 : 3])
          << "pixel " << i << (colourSpace == kHsv ? " HSV" : " NTSC");
    }
  }
}

TEST(GreyStage, PassesGreyAndIndexedPicturesUnchanged) {
  for (PixelFormat format : {PixelFormat::kGrey, PixelFormat::kIndexed}) {
    Raster raster = makeRaster(format, 1, {{0, 7, 255}, {3, 2, 1}});
    // Byte 21 is the red of entry 7, an index the picture uses. The palette keeps its colours at
    // this stage; an indexed picture turns grey only if ReduceStage has to shrink it.
    raster.info.palette[21] = 99;
    CollectSink sink;
    convert::GreyStage stage(kHsv, sink);
    play(raster, stage);
    EXPECT_EQ(sink.raster.info.format, format);
    EXPECT_EQ(sink.raster.info.palette[21], 99);
    EXPECT_EQ(sink.raster.rows, raster.rows);
  }
}

// ---------------------------------------------------------------- reduction

TEST(Reduction, FactorIsTheSmallestThatFits) {
  // A picture may be 24576 wide and 32767 high. Each side is divided by its limit and rounded up,
  // and the larger result wins: 30000 x 70000 needs 2 for the width but 3 for the height, so 3. A
  // height of 65534 is exactly twice the limit; one more row needs 3.
  struct Case {
    int64_t width, height;
    int32_t factor;
  };
  const Case cases[] = {
      {24576, 32767, 1},   {1, 1, 1},         {24577, 1, 2},         {49152, 1, 2},
      {49153, 1, 3},       {1, 32768, 2},     {1, 65534, 2},         {1, 65535, 3},
      {100000, 100000, 5}, {30000, 70000, 3}, {400000000, 1, 16277},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert::reductionFactor(c.width, c.height), c.factor)
        << c.width << " x " << c.height;
  }
}

// Feeds a grey raster built row by row from a function of (x, y).
template <typename Pixel>
CollectSink reduceGrey(int32_t width, int32_t height, Pixel pixel, std::string* err) {
  CollectSink sink;
  convert::ReduceStage stage(kNtsc, sink);
  RasterInfo info;
  info.width = width;
  info.height = height;
  info.format = PixelFormat::kGrey;
  ::testing::internal::CaptureStderr();
  stage.begin(info);
  // One buffer serves for all rows and is overwritten each time, so the stage has to take what it
  // needs before row() returns.
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[x] = pixel(x, y);
    stage.row(row.data());
  }
  stage.end();
  *err = ::testing::internal::GetCapturedStderr();
  return sink;
}

TEST(Reduction, AveragesBlocksAndCountsOnlyThePixelsOfPartialEdgeBlocks) {
  // 24577 x 3: factor 2, so 12289 x 2; the last column and the last row
  // form partial blocks.
  auto pixel = [](int32_t x, int32_t y) -> uint8_t {
    if (x < 2 && y < 2) return (x == 0 && y == 0) ? 0 : 1;    // mean 0.75 rounds to 1
    if (x == 24576 && y < 2) return y == 0 ? 10 : 21;         // two pixels, 15.5 rounds to 16
    if (x < 2 && y == 2) return x == 0 ? 100 : 103;           // two pixels, 101.5 rounds to 102
    if (x == 24576 && y == 2) return 77;                      // the corner: one pixel
    if (x >= 2 && x < 4 && y < 2) return x == 2 ? 254 : 255;  // 254.5 rounds to 255
    return 200;
  };
  std::string err;
  CollectSink sink = reduceGrey(24577, 3, pixel, &err);
  // Sizes round up so that a partial block still gets a pixel: (24577 + 1) / 2 = 12289 and (3 + 1)
  // / 2 = 2.
  EXPECT_EQ(sink.raster.info.width, 12289);
  EXPECT_EQ(sink.raster.info.height, 2);
  EXPECT_EQ(sink.raster.info.format, PixelFormat::kGrey);
  ASSERT_EQ(sink.raster.rows.size(), 2u);
  const auto& top = sink.raster.rows[0];
  const auto& bottom = sink.raster.rows[1];
  EXPECT_EQ(top[0], 1);
  EXPECT_EQ(top[1], 255);
  EXPECT_EQ(top[2], 200);
  // The sum 31 is divided by the two pixels really there. Divided by a full block of four it would
  // come out as 8, and the edge would look too dark.
  EXPECT_EQ(top[12288], 16);
  EXPECT_EQ(bottom[0], 102);
  EXPECT_EQ(bottom[1], 200);
  // A single pixel must keep its value; counted as one of four, 77 would become 19.
  EXPECT_EQ(bottom[12288], 77);
  EXPECT_NE(err.find("warning: picture of 24577 x 3 pixels"), std::string::npos) << err;
  EXPECT_NE(err.find("reduced by 2 to 12289 x 2"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(Reduction, ReducesATallPictureAndKeepsNoRowBeyondTheLast) {
  std::string err;
  CollectSink sink = reduceGrey(
      3, 32769, [](int32_t, int32_t y) -> uint8_t { return y == 32768 ? 50 : 250; }, &err);
  // One factor serves both directions, so the width shrinks from 3 to 2 although only the height
  // was too large.
  EXPECT_EQ(sink.raster.info.width, 2);
  EXPECT_EQ(sink.raster.info.height, 16385);
  ASSERT_EQ(sink.raster.rows.size(), 16385u);
  EXPECT_EQ(sink.raster.rows[0], (std::vector<uint8_t>{250, 250}));
  // The last block row holds stored row 32768 alone. A result other than 50 would mean that sums
  // from the rows above had leaked into it.
  EXPECT_EQ(sink.raster.rows[16384], (std::vector<uint8_t>{50, 50}));
  EXPECT_NE(err.find("reduced by 2 to 2 x 16385"), std::string::npos) << err;
}

TEST(Reduction, PalettePicturesBecomeGreyThroughTheirPaletteAndTheFormula) {
  for (int16_t colourSpace : {kNtsc, kHsv}) {
    CollectSink sink;
    convert::ReduceStage stage(colourSpace, sink);
    RasterInfo info;
    info.width = 24577;
    info.height = 1;
    info.format = PixelFormat::kIndexed;
    info.palette[3 * 5] = 255;  // entry 5: pure red
    // Averaging the indices themselves would give 5, which says nothing about brightness; the
    // expected values below are the greys of the colour that entry 5 holds.
    std::vector<uint8_t> row(24577, 5);
    row[24576] = 0;  // entry 0: black, alone in the last block
    ::testing::internal::CaptureStderr();
    stage.begin(info);
    stage.row(row.data());
    stage.end();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(sink.raster.info.format, PixelFormat::kGrey);
    ASSERT_EQ(sink.raster.rows.size(), 1u);
    EXPECT_EQ(sink.raster.rows[0][0], colourSpace == kHsv ? 85 : 77);
    EXPECT_EQ(sink.raster.rows[0][12288], 0);
  }
}

TEST(Reduction, RgbPixelsCountWithTheirGrey) {
  CollectSink sink;
  convert::ReduceStage stage(kNtsc, sink);
  RasterInfo info;
  info.width = 24577;
  info.height = 1;
  info.format = PixelFormat::kRgb;
  std::vector<uint8_t> row(24577 * 3, 0);
  // The order of the steps shows in the result. Averaging the colours first would give a red of
  // 128 and from that a grey of (384 + 5) / 10 = 38, not 39.
  row[0] = 255;  // red, then black: (77 + 0) / 2 rounds to 39
  ::testing::internal::CaptureStderr();
  stage.begin(info);
  stage.row(row.data());
  stage.end();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(sink.raster.rows.size(), 1u);
  EXPECT_EQ(sink.raster.rows[0][0], 39);
}

TEST(Reduction, PassesAPictureThatFitsUnchangedAndSilently) {
  // 24576 is the greatest width that fits, so this sits right at the bound. The picture stays
  // indexed, whereas a reduced one would have come out grey.
  Raster raster = makeRaster(PixelFormat::kIndexed, 1, {std::vector<uint8_t>(24576, 9)});
  raster.info.palette[27] = 1;
  CollectSink sink;
  convert::ReduceStage stage(kNtsc, sink);
  ::testing::internal::CaptureStderr();
  play(raster, stage);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(sink.raster.info.format, PixelFormat::kIndexed);
  EXPECT_EQ(sink.raster.info.palette[27], 1);
  EXPECT_EQ(sink.raster.rows, raster.rows);
}

// ---------------------------------------------------------------- KNP writer

std::string bytes(std::initializer_list<int> values) {
  // Appends byte by byte because the expected files contain zeros, and a plain string literal
  // turned into a std::string would end at the first of them.
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

void writeKnp(const std::string& path, const Raster& raster) {
  convert::KnpWriter writer(path.c_str());
  play(raster, writer);
  // The writer is destroyed on return, so callers read the file after its destructor has run and
  // thereby also see that a finished file is kept.
  EXPECT_TRUE(writer.complete());
}

TEST(KnpWriter, WritesAGreyPictureByteForByte) {
  TempFolder folder;
  writeKnp(folder.file("a.knp"), makeRaster(PixelFormat::kGrey, 1, {{1, 2, 3}, {4, 5, 6}}));
  // The six letters are followed by width and height, two bytes each, then 8, 0 for a grey picture
  // where an indexed one has 0, 0. The rows follow with no padding between them.
  EXPECT_EQ(folder.read("a.knp"), "ZORVIK" + bytes({3, 0, 2, 0, 8, 0}) + bytes({1, 2, 3, 4, 5, 6}));
}

TEST(KnpWriter, WritesThePaletteOfAnIndexedPictureBeforeItsRows) {
  TempFolder folder;
  Raster raster = makeRaster(PixelFormat::kIndexed, 1, {{0, 255}, {5, 5}});
  for (int i = 0; i < 768; ++i) raster.info.palette[i] = static_cast<uint8_t>(i * 7);
  writeKnp(folder.file("p.knp"), raster);
  const std::string file = folder.read("p.knp");
  // 12 bytes of header, 768 of palette and 4 pixels. Asserted, since the reads below index into
  // the file.
  ASSERT_EQ(file.size(), 784u);
  EXPECT_EQ(file.substr(0, 12), "ZORVIK" + bytes({2, 0, 2, 0, 0, 0}));
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(static_cast<uint8_t>(file[12 + i]), static_cast<uint8_t>(i * 7))
        << "palette byte " << i;
  }
  EXPECT_EQ(file.substr(780), bytes({0, 255, 5, 5}));
}

TEST(KnpWriter, WritesSizesLowByteFirstUpToTheLargestPicture) {
  TempFolder folder;
  writeKnp(folder.file("w.knp"),
           makeRaster(PixelFormat::kGrey, 1, {std::vector<uint8_t>(24576, 1)}));
  // 24576 is 0x6000, so the low byte 0x00 comes before 0x60. The height of 300 further down is
  // 0x012C and is stored as 0x2C, 0x01.
  EXPECT_EQ(folder.read("w.knp").substr(6, 6), bytes({0x00, 0x60, 1, 0, 8, 0}));
  writeKnp(folder.file("h.knp"), makeRaster(PixelFormat::kGrey, 1, Rows(300, {9})));
  const std::string tall = folder.read("h.knp");
  EXPECT_EQ(tall.substr(6, 6), bytes({1, 0, 0x2C, 0x01, 8, 0}));
  EXPECT_EQ(tall.size(), 12u + 300u);
}

TEST(KnpWriter, ReplacesAnExistingLongerFile) {
  TempFolder folder;
  folder.write("old.knp", std::string(5000, 'x'));
  writeKnp(folder.file("old.knp"), makeRaster(PixelFormat::kGrey, 1, {{7}}));
  // Comparing the whole file, 13 bytes, also shows that nothing of the old 5000 is left behind the
  // new picture.
  EXPECT_EQ(folder.read("old.knp"), "ZORVIK" + bytes({1, 0, 1, 0, 8, 0, 7}));
}

// In the converter's chain the earlier stages prevent most of these cases: GreyStage removes RGB,
// OrientStage leaves orientation 1 and ReduceStage keeps the size within bounds. The writer still
// checks for itself.
TEST(KnpWriter, RefusesWhatTheFormatCannotHoldAndCreatesNothing) {
  struct Case {
    const char* what;
    int32_t width, height;
    PixelFormat format;
    int orientation;
  };
  const Case cases[] = {
      {"RGB", 2, 2, PixelFormat::kRgb, 1},
      {"orientation 6", 2, 2, PixelFormat::kGrey, 6},
      {"width 24577", 24577, 1, PixelFormat::kGrey, 1},
      {"height 32768", 1, 32768, PixelFormat::kGrey, 1},
      {"width 0", 0, 1, PixelFormat::kGrey, 1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    convert::KnpWriter writer(folder.file("x.knp").c_str());
    RasterInfo info;
    info.width = c.width;
    info.height = c.height;
    info.format = c.format;
    info.orientation = c.orientation;
    EXPECT_THROW(writer.begin(info), ConvertError) << c.what;
    // Tested while the writer is still alive, so the file was never created, rather than created
    // and then removed by the destructor.
    EXPECT_FALSE(folder.exists("x.knp")) << c.what;
  }
}

// The message of the ConvertError thrown by f, or "" when none is.
template <typename F>
std::string errorOf(F f) {
  // Unlike refusalReason(), this adds no failure when nothing is thrown; the callers' searches in
  // the empty message fail instead. Exceptions of other types pass through to the test framework.
  try {
    f();
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}

TEST(KnpWriter, NamesTheOutputAndTheReasonWhenItCannotCreateTheFile) {
  TempFolder folder;
  const std::string path = folder.file("missing/out.knp");
  Raster raster = makeRaster(PixelFormat::kGrey, 1, {{1}});
  // Construction and playing share one lambda, so it does not matter which of the writer's calls
  // reports the error.
  const std::string message = errorOf([&] {
    convert::KnpWriter writer(path.c_str());
    play(raster, writer);
  });
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  EXPECT_FALSE(folder.exists("missing"));
}

TEST(KnpWriter, ReportsAFullDiskAndLeavesTheDeviceAlone) {
  Raster raster = makeRaster(PixelFormat::kGrey, 1, Rows(40, std::vector<uint8_t>(100, 3)));
  // /dev/full opens normally but fails each write for lack of space. With buffered output the
  // error may surface only at a later call, so the whole picture is played before the message is
  // judged.
  const std::string message = errorOf([&] {
    convert::KnpWriter writer("/dev/full");
    play(raster, writer);
  });
  EXPECT_NE(message.find("/dev/full"), std::string::npos) << message;
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  struct stat st {};
  // By now the writer has been destroyed with its picture unfinished, the case in which it removes
  // an ordinary file.
  ASSERT_EQ(stat("/dev/full", &st), 0) << "the device must never be removed";
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(KnpWriter, NeverLeavesAFileThatLooksCompleteBeforeTheEnd) {
  TempFolder folder;
  const std::string path = folder.file("big.knp");
  const std::vector<uint8_t> row(1000, 128);
  RasterInfo info;
  info.width = 1000;
  info.height = 1000;
  info.format = PixelFormat::kGrey;
  {
    convert::KnpWriter writer(path.c_str());
    writer.begin(info);
    for (int y = 0; y < 999; ++y) writer.row(row.data());
    // Most rows are on disk by now, but the header is not: a process killed
    // here leaves a file the printing program refuses.
    const std::string partial = folder.read("big.knp");
    // 999 rows are 999000 bytes. The bound is loose because the last of them may still sit in a
    // buffer.
    ASSERT_GT(partial.size(), 500000u);
    // The place of the header is kept with zeros and filled in only once the picture is complete,
    // so the letters at the front vouch for the rest.
    EXPECT_EQ(partial.substr(0, 12), std::string(12, '\0'));
    writer.row(row.data());
    writer.end();
  }
  const std::string whole = folder.read("big.knp");
  EXPECT_EQ(whole.size(), 12u + 1000u * 1000u);
  EXPECT_EQ(whole.substr(0, 12), "ZORVIK" + bytes({0xE8, 3, 0xE8, 3, 8, 0}));
}

TEST(KnpWriter, RemovesItsFileWhenThePictureDoesNotFinish) {
  TempFolder folder;
  const std::string path = folder.file("cut.knp");
  RasterInfo info;
  info.width = 2;
  info.height = 3;
  info.format = PixelFormat::kGrey;
  const uint8_t row[2] = {1, 2};
  {
    // The reader gives up midway: the writer is destroyed without end().
    convert::KnpWriter writer(path.c_str());
    writer.begin(info);
    writer.row(row);
    // Shows that the file was really there, so that its absence after the block means it was
    // removed.
    EXPECT_TRUE(folder.exists("cut.knp"));
  }
  EXPECT_FALSE(folder.exists("cut.knp"));
  {
    // The reader calls end() too early.
    convert::KnpWriter writer(path.c_str());
    writer.begin(info);
    writer.row(row);
    // The exception is caught inside the block, so the writer lives on after its failed end() and
    // the destructor still has to remove the file.
    const std::string message = errorOf([&] { writer.end(); });
    EXPECT_NE(message.find("1 of 3 rows"), std::string::npos) << message;
  }
  EXPECT_FALSE(folder.exists("cut.knp"));
  {
    convert::KnpWriter writer(path.c_str());
    writer.begin(info);
    for (int y = 0; y < 3; ++y) writer.row(row);
    // All three rows had arrived, but a fourth means the picture is not what begin() announced, so
    // the file goes as well.
    EXPECT_THROW(writer.row(row), ConvertError);
  }
  EXPECT_FALSE(folder.exists("cut.knp"));
}

// ---------------------------------------------------------------- the chain

TEST(Chain, TurnsReducesAndWritesAColourPictureAsTheConverterDoes) {
  // 3 x 24577 RGB stored with orientation 6: upright it is 24577 wide, so it
  // is reduced by 2 to 12289 x 2.
  TempFolder folder;
  const std::string path = folder.file("c.knp");
  Raster stored;
  stored.info.width = 3;
  stored.info.height = 24577;
  stored.info.format = PixelFormat::kRgb;
  stored.info.orientation = 6;
  stored.rows.assign(24577, std::vector<uint8_t>(9, 255));
  stored.rows[24576] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // stored last row: upright, the left column
  {
    // Built from the last stage to the first, since each stage takes the sink it feeds. The pixels
    // travel the other way: grey, orient, reduce, writer.
    convert::KnpWriter writer(path.c_str());
    convert::ReduceStage reduce(kNtsc, writer);
    // Has to come before the reduction: as stored, 3 x 24577 is within the limits, and only
    // upright does the width of 24577 exceed 24576. Turning after GreyStage also means holding
    // 73731 bytes instead of 221193.
    convert::OrientStage orient(reduce);
    convert::GreyStage grey(kNtsc, orient);
    ::testing::internal::CaptureStderr();
    play(stored, grey);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(writer.complete());
  }
  const std::string file = folder.read("c.knp");
  ASSERT_EQ(file.size(), 12u + 12289u * 2u);
  // 12289 is 0x3001, stored low byte first as 0x01, 0x30.
  EXPECT_EQ(file.substr(0, 12), "ZORVIK" + bytes({0x01, 0x30, 2, 0, 8, 0}));
  // Upright column 0 is black, column 1 white: the first block averages to
  // 127.5, rounded to 128; the rest is white.
  EXPECT_EQ(static_cast<uint8_t>(file[12]), 128);
  EXPECT_EQ(static_cast<uint8_t>(file[13]), 255);
  // The first pixel of the second output row. Its block has only the third upright row to draw on,
  // one black and one white pixel, and so averages to 127.5 as well.
  EXPECT_EQ(static_cast<uint8_t>(file[12 + 12289]), 128);
}

}  // namespace
}  // namespace kantero::testing
