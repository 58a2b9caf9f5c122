// SPDX-License-Identifier: Apache-2.0
// The GIF reader on files written here with giflib: the first image placed
// on its screen, colour tables, transparency, interlace, the palette that
// must reach white, and files that must be refused.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/bytes.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using testing::CollectSink;
using testing::TempFolder;

struct Colour {
  uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};
constexpr Colour kWhite{255, 255, 255};

// The defaults make one 20 x 15 image that covers its screen, with a global table of 16 colours. A
// test starts from these and changes just the fields its case is about.
struct GifRecipe {
  int screenWidth = 20;
  int screenHeight = 15;
  int left = 0;
  int top = 0;
  int width = 20;
  int height = 15;
  bool interlace = false;
  // Table sizes must be powers of two: giflib's GifMakeMapObject returns null for other counts.
  int globalColours = 16;               // 0: no global table
  int localColours = 0;                 // 0: no local table
  int whiteEntry = -1;                  // an entry of the tables made white
  int transparent = -1;                 // from a graphics control extension before the image
  // At least 1, since pixelIndex divides by it, and no more than the entries of the table in use,
  // or a pixel would name a colour that is not there.
  int usedIndices = 16;                 // pixels use indices 0 .. usedIndices-1
  int laterImages = 0;                  // images after the first, each all of index 1
  bool transparencyAfterImage = false;  // a control extension that belongs to the second image
  bool trailer = true;                  // false: the file ends after its last image
};

// Table entries, never white unless asked for; the local table differs from
// the global one.
Colour tableEntry(const GifRecipe& recipe, int i, bool local) {
  // The white entry is the same one in both tables.
  if (i == recipe.whiteEntry) return kWhite;
  const int salt = local ? 101 : 0;
  // The remainders stay below 250, 251 and 252, so no channel reaches 255 and no entry turns white
  // by chance. Entry 5 is (185, 204, 20) in the global table and (36, 5, 20) in the local one, so
  // reading the wrong table shows.
  return {uint8_t((i * 37 + salt) % 250), uint8_t((i * 91 + 3 * salt) % 251),
          uint8_t((i * 53 + 7) % 252)};
}

// x and y count from the image's own corner, not the screen's. The index runs on from row to row
// and wraps: with width 20 and 16 indices, row 0 starts at 0 and row 1 at 20 % 16 = 4. An image
// uses every index up to usedIndices once it has at least that many pixels.
int pixelIndex(const GifRecipe& recipe, int x, int y) {
  return (x + y * recipe.width) % recipe.usedIndices;
}

// The caller owns the returned map and releases it with GifFreeMapObject; giflib copies the
// colours, so the vector may go away here.
ColorMapObject* makeTable(const GifRecipe& recipe, int count, bool local) {
  std::vector<GifColorType> colours;
  for (int i = 0; i < count; ++i) {
    const Colour c = tableEntry(recipe, i, local);
    colours.push_back({c.r, c.g, c.b});
  }
  return GifMakeMapObject(count, colours.data());
}

// A graphics control extension applies to the image that follows it, so this must be called just
// before that image's descriptor is written. The index is stored in one byte, so it must lie in 0
// to 255.
void putControl(GifFileType* gif, int transparent) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.DelayTime = 10;
  control.TransparentColor = transparent;
  GifByteType bytes[4];
  EGifGCBToExtension(&control, bytes);
  ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes), GIF_OK);
}

// Rows of an image in the order the file stores them.
std::vector<int> storedOrder(int height, bool interlace) {
  std::vector<int> order;
  if (!interlace) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  // Height 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A low image leaves passes empty:
  // height 1 has a row in the first pass only.
  const int start[4] = {0, 4, 2, 1};
  const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
  }
  return order;
}

// The giflib calls follow the order of the blocks in the file: screen descriptor, optional control
// extension, image descriptor, rows, then the later images. The ASSERT macros return from the
// function they stand in, which is why this one returns void.
void writeGif(const std::string& path, const GifRecipe& recipe) {
  int error = 0;
  // The false lets giflib overwrite an existing file; the tests write case after case under one
  // name.
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  // Marks the file as GIF89a, the version that brought in graphics control extensions.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global =
      recipe.globalColours ? makeTable(recipe, recipe.globalColours, false) : nullptr;
  ColorMapObject* local =
      recipe.localColours ? makeTable(recipe, recipe.localColours, true) : nullptr;
  ASSERT_EQ(EGifPutScreenDesc(gif, recipe.screenWidth, recipe.screenHeight, 8, 0, global), GIF_OK);
  if (recipe.transparent >= 0 && !recipe.transparencyAfterImage)
    putControl(gif, recipe.transparent);
  ASSERT_EQ(EGifPutImageDesc(gif, recipe.left, recipe.top, recipe.width, recipe.height,
                             recipe.interlace, local),
            GIF_OK);
  std::vector<GifPixelType> line(size_t(recipe.width));
  // giflib stores rows in the order it is given them, and the interlace flag alone moves nothing.
  // So the rows are handed over in pass order, while pixelIndex still gets the true row y.
  for (int y : storedOrder(recipe.height, recipe.interlace)) {
    for (int x = 0; x < recipe.width; ++x) line[size_t(x)] = GifPixelType(pixelIndex(recipe, x, y));
    ASSERT_EQ(EGifPutLine(gif, line.data(), recipe.width), GIF_OK);
  }
  // A control extension for the second image needs a second image, so there is at least one even
  // where the recipe asks for none.
  const int laterImages = std::max(recipe.laterImages, recipe.transparencyAfterImage ? 1 : 0);
  for (int i = 0; i < laterImages; ++i) {
    if (i == 0 && recipe.transparencyAfterImage) putControl(gif, recipe.transparent);
    // An image over the whole screen, all of index 1.
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, recipe.screenWidth, recipe.screenHeight, false, nullptr),
              GIF_OK);
    std::vector<GifPixelType> ones(size_t(recipe.screenWidth), 1);
    for (int y = 0; y < recipe.screenHeight; ++y) {
      ASSERT_EQ(EGifPutLine(gif, ones.data(), recipe.screenWidth), GIF_OK);
    }
  }
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  // giflib made its own copies of both maps, so these remain ours to free. GifFreeMapObject
  // accepts the null of a table that was not made.
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  // This has to wait until the file is closed, because closing is what writes the trailer.
  if (!recipe.trailer) {
    // giflib always ends the file with its trailer ';'.
    std::string bytes = testing::readFile(path);
    ASSERT_EQ(bytes.back(), ';');
    bytes.pop_back();
    testing::writeFile(path, bytes);
  }
}

// What the screen shows after the first image, paper white.
std::vector<Colour> expectedScreen(const GifRecipe& recipe) {
  // Built from the recipe alone, row by row from the top left, the same order in which expand
  // lists the pixels read.
  std::vector<Colour> out;
  // A local table replaces the global one for its image, so it wins where both exist.
  const bool local = recipe.localColours > 0;
  for (int y = 0; y < recipe.screenHeight; ++y) {
    for (int x = 0; x < recipe.screenWidth; ++x) {
      // Only screen pixels are visited, so parts of the image past an edge drop out by themselves.
      // With left 3, screen column 2 gives ix = -1 and stays white; column 3 is the image's first.
      const int ix = x - recipe.left, iy = y - recipe.top;
      if (ix < 0 || iy < 0 || ix >= recipe.width || iy >= recipe.height) {
        out.push_back(kWhite);
        continue;
      }
      const int index = pixelIndex(recipe, ix, iy);
      // Without transparency the recipe holds -1, which no index equals. A control extension
      // written after the first image belongs to the second and clears nothing here.
      const bool clear = index == recipe.transparent && !recipe.transparencyAfterImage;
      out.push_back(clear ? kWhite : tableEntry(recipe, index, local));
    }
  }
  return out;
}

// Turns either pixel format into plain colours, so the tests compare what is seen and leave the
// reader free to choose which palette entry stands for white.
std::vector<Colour> expand(const testing::Raster& raster) {
  std::vector<Colour> out;
  for (const auto& row : raster.rows) {
    for (int32_t x = 0; x < raster.info.width; ++x) {
      // An RGB row has three bytes a pixel; an indexed row has one, which picks a three-byte entry
      // of the palette.
      const uint8_t* p = raster.info.format == PixelFormat::kRgb
                             ? &row[3 * size_t(x)]
                             : raster.info.palette + 3 * row[size_t(x)];
      out.push_back({p[0], p[1], p[2]});
    }
  }
  return out;
}

// Reads a file that must succeed: one begin, one end and as many rows as the header promised. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
testing::Raster readFile(const std::string& path) {
  CollectSink sink;
  readGif(path.c_str(), sink);
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(sink.ends, 1);
  EXPECT_EQ(int(sink.raster.rows.size()), sink.raster.info.height);
  return sink.raster;
}

// Reads a file that must be refused and gives the reason. The sink must not have been told that
// the picture ended, or a broken file would pass for a finished one; whether it was begun is left
// open.
std::string refusal(const std::string& path) {
  CollectSink sink;
  std::string reason = testing::refusalReason([&] { readGif(path.c_str(), sink); });
  EXPECT_EQ(sink.ends, 0);
  return reason;
}

// The set function alters a default recipe; format is what the reader must deliver for it.
struct PlacementCase {
  const char* name;
  std::function<void(GifRecipe&)> set;
  PixelFormat format;
};

// Besides the pixels, each case fixes the output format. Indexed is expected as long as white
// finds a place in 256 entries: it is in the table already, an entry is unused, or the transparent
// index can take it. RGB is expected only when all 256 entries show other colours and white would
// be the 257th.
TEST(GifReaderTest, PlacesTheFirstImageOnAWhiteScreen) {
  auto offset = [](GifRecipe& s) {
    s.left = 3;
    s.top = 2;
    s.width = 12;
    s.height = 9;
  };
  // The second change runs last and overrides the first, as where a width of 20 replaces the 12 of
  // offset. The functions are captured by copy because the returned lambda outlives the
  // parameters.
  auto then = [](std::function<void(GifRecipe&)> first, std::function<void(GifRecipe&)> second) {
    return [=](GifRecipe& s) {
      first(s);
      second(s);
    };
  };
  // Every one of the 256 indices shows on a screen wider than the image.
  const auto everyIndexUsed = then(offset, [](GifRecipe& s) {
    // 20 x 13 = 260 pixels run through all 256 indices. With left 3 and top 2 the image ends at
    // column 23 of 30 and row 15 of 15, so nothing is cut off and no index is lost.
    s.globalColours = 256;
    s.usedIndices = 256;
    s.screenWidth = 30;
    s.width = 20;
    s.height = 13;
  });
  const PlacementCase cases[] = {
      {"global table, whole screen", [](GifRecipe&) {}, PixelFormat::kIndexed},
      {"local table only",
       [](GifRecipe& s) {
         s.globalColours = 0;
         s.localColours = 16;
       },
       PixelFormat::kIndexed},
      {"local table over a global one", [](GifRecipe& s) { s.localColours = 16; },
       PixelFormat::kIndexed},
      {"small table",
       [](GifRecipe& s) {
         s.globalColours = 2;
         s.usedIndices = 2;
       },
       PixelFormat::kIndexed},
      {"offset, white in the table", then(offset, [](GifRecipe& s) { s.whiteEntry = 5; }),
       PixelFormat::kIndexed},
      {"offset, no white, free indices", offset, PixelFormat::kIndexed},
      {"offset, no white, a full table of which 200 are used",
       then(offset,
            [](GifRecipe& s) {
              // 20 x 12 = 240 pixels reach indices 0 to 199 at most, so entries 200 to 255 are
              // free for white although the table is full.
              s.globalColours = 256;
              s.usedIndices = 200;
              s.width = 20;
              s.height = 12;
            }),
       PixelFormat::kIndexed},
      {"offset, every index used, none white", everyIndexUsed, PixelFormat::kRgb},
      {"offset, every index used, one white",
       then(everyIndexUsed, [](GifRecipe& s) { s.whiteEntry = 77; }), PixelFormat::kIndexed},
      {"transparent index", [](GifRecipe& s) { s.transparent = 4; }, PixelFormat::kIndexed},
      // Index 0 is a transparent index like any other (its colour is no
      // white), also where it fills the uncovered screen.
      {"transparent index 0", [](GifRecipe& s) { s.transparent = 0; }, PixelFormat::kIndexed},
      {"transparent index 0 and offset, every index used",
       then(everyIndexUsed, [](GifRecipe& s) { s.transparent = 0; }), PixelFormat::kIndexed},
      {"transparent index and offset, every index used",
       then(everyIndexUsed, [](GifRecipe& s) { s.transparent = 9; }), PixelFormat::kIndexed},
      {"transparent index beyond the table",
       [](GifRecipe& s) {
         // Pixels use 0 to 3 only, so index 200 matches none of them and the picture must come out
         // whole.
         s.globalColours = 4;
         s.usedIndices = 4;
         s.transparent = 200;
       },
       PixelFormat::kIndexed},
      {"image past the right and bottom edges",
       [](GifRecipe& s) {
         // The image would end at column 27 and row 19 of a 20 x 15 screen, so just its first 8
         // columns and 5 rows show.
         s.left = 12;
         s.top = 10;
         s.width = 15;
         s.height = 9;
       },
       PixelFormat::kIndexed},
      {"image off the screen",
       [](GifRecipe& s) {
         // Column 25 lies beyond the 20 columns of the screen. The file is still accepted and
         // gives an all-white picture.
         s.left = 25;
         s.width = 4;
         s.height = 4;
       },
       PixelFormat::kIndexed},
      {"second image ignored", [](GifRecipe& s) { s.laterImages = 1; }, PixelFormat::kIndexed},
      {"control extension of the second image ignored",
       [](GifRecipe& s) {
         // Index 4 must keep its colour in the first image, since the extension comes after it.
         s.transparent = 4;
         s.transparencyAfterImage = true;
       },
       PixelFormat::kIndexed},
  };
  TempFolder folder;
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    GifRecipe recipe;
    c.set(recipe);
    writeGif(folder.file("picture.gif"), recipe);
    const testing::Raster got = readFile(folder.file("picture.gif"));
    EXPECT_EQ(got.info.width, recipe.screenWidth);
    EXPECT_EQ(got.info.height, recipe.screenHeight);
    EXPECT_EQ(got.info.format, c.format);
    EXPECT_EQ(got.info.orientation, 1);
    EXPECT_TRUE(expand(got) == expectedScreen(recipe)) << "pixels differ";
  }
}

// Interlaced rows arrive in four passes; every height meets a different mix.
TEST(GifReaderTest, PutsInterlacedRowsInPlace) {
  TempFolder folder;
  // Heights 1 to 4 leave the second pass empty, and 17 gives the first pass three rows: 0, 8 and
  // 16.
  for (int height = 1; height <= 17; ++height) {
    SCOPED_TRACE(height);
    GifRecipe recipe;
    recipe.interlace = true;
    recipe.height = height;
    // With top 1 this leaves one white row above the image and one below.
    recipe.screenHeight = height + 2;
    recipe.top = 1;
    writeGif(folder.file("interlaced.gif"), recipe);
    EXPECT_TRUE(expand(readFile(folder.file("interlaced.gif"))) == expectedScreen(recipe));
  }
}

// GIF stores 16-bit numbers low byte first: 100 becomes the bytes 100, 0. The braces build a
// string of exactly two characters, so a zero byte is kept. v must lie in 0 to 65535.
std::string u16(int v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// Each bad file is the good one with a few bytes changed or its end cut off, so the offsets below
// depend on the two-entry table and have to move if the recipe changes.
TEST(GifReaderTest, RefusesFilesThatLoseOrHaveNoPicture) {
  TempFolder folder;
  GifRecipe recipe;
  recipe.screenWidth = recipe.width = 64;
  recipe.screenHeight = recipe.height = 48;
  recipe.globalColours = 2;
  recipe.usedIndices = 2;
  writeGif(folder.file("good.gif"), recipe);
  const std::string good = testing::readFile(folder.file("good.gif"));
  // Header 6, screen descriptor 7, two table entries 6, then the image.
  const size_t image = 6 + 7 + 6;
  ASSERT_EQ(good[image], ',');
  std::string hugeScreen = good;
  // Width and height of the screen are the four bytes from offset 6. 65535 x 65535 is about 4.29
  // billion pixels, while the image itself stays small.
  hugeScreen.replace(6, 4, u16(65535) + u16(65535));
  std::string hugeImage = good;
  // Width and height of the image follow its separator and the two-byte left and top, hence + 5.
  // The screen is set to 100 x 100, so only the image is over the limit.
  hugeImage.replace(image + 5, 4, u16(65535) + u16(65535));
  hugeImage.replace(6, 4, u16(100) + u16(100));
  std::string noTable = good.substr(0, image) + good.substr(image);
  // The top bit of byte 10 says that a global table follows. Its six bytes, from offset 13, must
  // go as well, or they would be read as the next block.
  noTable[10] = char(noTable[10] & 0x7F);
  noTable.erase(13, 6);
  std::string corrupt = good;
  // Starts after the code size and the length of the first data block, and stops before the last
  // two bytes, the empty block that closes the data and the trailer. The file thus keeps its ends
  // and only the codes are spoilt.
  for (size_t i = image + 12; i < corrupt.size() - 2; ++i) corrupt[i] = char(0xFF);
  // The LZW code size follows the 10 bytes of the image descriptor.
  ASSERT_EQ(good[image + 10], 2);
  std::string codeSize9 = good;
  // Pixel indices are single bytes, so code sizes above 8 make no sense in a GIF.
  codeSize9[image + 10] = 9;
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The cuts follow the layout: 9 bytes end halfway through the screen height, 16 end after the
  // first of two table entries, and image + 5 = 24 end just before the image width. A cut in the
  // colour table is reported as one in the screen descriptor.
  const Case cases[] = {
      {"empty", "", "not a GIF file"},
      {"shorter than a signature", "GIF8", "not a GIF file"},
      {"not a GIF", "\x89PNG\r\n\x1a\n and more", "not a GIF file"},
      {"cut inside the screen descriptor", good.substr(0, 9),
       "file ends inside the GIF screen descriptor"},
      {"cut inside the colour table", good.substr(0, 16),
       "file ends inside the GIF screen descriptor"},
      {"cut before the first image", good.substr(0, image), "file ends before its first image"},
      {"cut inside the image descriptor", good.substr(0, image + 5),
       "file ends inside the GIF image descriptor"},
      {"cut after the image descriptor", good.substr(0, image + 10),
       "file ends inside the picture data"},
      {"cut inside the pixel data", good.substr(0, image + 10 + (good.size() - image) / 2),
       "file ends inside the picture data"},
      {"LZW code size 9", codeSize9, "invalid LZW code size of 9 bits"},
      {"no image", good.substr(0, image) + ";", "no image"},
      {"no colour table", noTable, "no colour table"},
      {"screen larger than 400 million pixels", hugeScreen, "400 million"},
      {"image larger than 400 million pixels", hugeImage, "400 million"},
      {"corrupt picture data", corrupt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("bad.gif", c.bytes);
    const std::string reason = refusal(folder.file("bad.gif"));
    EXPECT_NE(reason, "");
    // The expected text need only occur somewhere in the reason, so the wording around it may
    // change.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// An animation gives its first frame, and one warning says how many frames
// were left out; what lies after the first frame is read to count them and
// never costs the first frame, damaged or not.
TEST(GifReaderTest, ConvertsTheFirstFrameAndSaysHowManyAreLeftOut) {
  struct Case {
    const char* name;
    int laterImages;
    bool trailer;
    // The 20 bytes of the last case take the trailer, the closing block and data of the third
    // image. That frame is then incomplete and not counted, so the warning speaks of 2 frames.
    size_t cutFromEnd;    // bytes taken off the end of the file
    const char* warning;  // "": none
  };
  const Case cases[] = {
      {"one frame", 0, true, 0, ""},
      {"two frames", 1, true, 0,
       "warning: GIF file holds 2 frames; the first is converted, 1 left out\n"},
      {"five frames", 4, true, 0,
       "warning: GIF file holds 5 frames; the first is converted, 4 left out\n"},
      {"one frame without the trailer", 0, false, 0,
       "warning: the first frame of the GIF file is converted; after it the file ends without its "
       "trailer\n"},
      {"three frames without the trailer", 2, false, 0,
       "warning: GIF file holds 3 frames; the first is converted, 2 left out; after them the file "
       "ends without its trailer\n"},
      {"three frames, the third cut short", 2, true, 20,
       "warning: GIF file holds 2 frames; the first is converted, 1 left out; after them the file "
       "is damaged (file ends inside the picture data)\n"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifRecipe recipe;
    recipe.laterImages = c.laterImages;
    recipe.trailer = c.trailer;
    const std::string path = folder.file("animation.gif");
    writeGif(path, recipe);
    const std::string bytes = testing::readFile(path);
    testing::writeFile(path, bytes.substr(0, bytes.size() - c.cutFromEnd));
    std::string err;
    const testing::Raster got = testing::readWithWarnings(readGif, path, &err);
    // Checked for the damaged files too: nothing after the first frame may change its pixels.
    EXPECT_TRUE(expand(got) == expectedScreen(recipe)) << "the first frame's pixels differ";
    if (*c.warning == 0) {
      EXPECT_EQ(err, "");
    } else {
      // Only the end of the line is compared, whatever stands before it; the single newline proves
      // that there was one warning and not one for each frame.
      EXPECT_TRUE(testing::endsWith(err, c.warning) &&
                  std::count(err.begin(), err.end(), '\n') == 1)
          << err;
    }
  }
}

}  // namespace
}  // namespace kantero::convert
