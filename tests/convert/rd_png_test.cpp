// SPDX-License-Identifier: Apache-2.0
// The PNG reader on files written here with libpng: every colour type and
// bit depth, with and without tRNS, plain and interlaced, checked pixel by
// pixel against what the stored samples must show on white paper; damage
// that must be refused and damage that only warns.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/program_checks.h"
#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using testing::CollectSink;
using testing::TempFolder;

// The one description that writePng turns into a file and expected turns into colours, so both
// sides follow from the same fields. The default width of 13 makes rows of 1-, 2- and 4-bit pixels
// end inside a byte: 13, 26 and 52 bits.
struct PngRecipe {
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk
  int width = 13;
  int height = 11;
};

std::string describe(const PngRecipe& r) {
  // Indexed by PNG's colour type number, where 1 and 5 are not valid types; the question marks
  // only keep the later names in place.
  static const char* kNames[] = {"grey", "?", "RGB", "palette", "grey+alpha", "?", "RGBA"};
  return std::string(kNames[r.colourType]) + " " + std::to_string(r.bitDepth) + "-bit" +
         (r.transparency ? " tRNS" : "") + (r.interlaced ? " interlaced" : "");
}

int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

// Sample c of pixel (x, y), within the bit depth; the alpha sample (the
// last of grey+alpha and RGBA) runs from clear to opaque across the picture.
uint32_t sample(const PngRecipe& r, int x, int y, int c) {
  // The largest value a sample can hold, 1 for 1-bit and 65535 for 16-bit; taking results modulo
  // top + 1 keeps every sample inside its depth.
  const uint32_t top = (uint32_t{1} << r.bitDepth) - 1;
  // The sample is a palette index, and the modulo keeps it inside the 1 << bitDepth entries that
  // writePng stores. With 2 bits, pixel (2, 1) gives 5 % 4 = 1.
  if (r.colourType == PNG_COLOR_TYPE_PALETTE) return uint32_t(x + 3 * y) % (top + 1);
  const bool alpha = (r.colourType & PNG_COLOR_MASK_ALPHA) && c == channelsOf(r.colourType) - 1;
  // Column 0 is fully clear and column 1 fully opaque, so both extremes occur in any picture at
  // least two pixels wide; the columns after them get scattered values in between.
  if (alpha) return x == 0 ? 0 : x == 1 ? top : uint32_t(x * 7919 + y * 104729) % (top + 1);
  // The sum is formed in int before the cast, so x * 40503 has to stay below 2^31. The widest
  // recipe here, 30000 pixels, reaches about 1.2 thousand million; widths beyond some 53000 would
  // overflow.
  return uint32_t(x * 40503 + y * 9973 + c * 31337) % (top + 1);
}

// The tRNS value of a grey or RGB picture: the colour of pixel (2, 1).
uint32_t transparentSample(const PngRecipe& r, int c) { return sample(r, 2, 1, c); }

struct Colour {
  uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};

// A 16-bit sample keeps its high byte without rounding, so 0x12FF becomes 0x12. Smaller depths are
// stretched to 0..255, and the division is exact because 255 is a multiple of 1, 3, 15 and 255:
// the 4-bit value 7 gives 7 * 255 / 15 = 119.
uint8_t eightBits(const PngRecipe& r, uint32_t value) {
  if (r.bitDepth == 16) return uint8_t(value >> 8);
  const uint32_t top = (uint32_t{1} << r.bitDepth) - 1;
  return uint8_t(value * 255 / top);
}

// Blends c with white by alpha a; adding 127 rounds to the nearest value instead of down. For c
// 100 and a 50 the sum is 5000 + 52275 + 127 = 57402, which gives 225, where plain truncation
// would give 224. Alpha 0 gives 255 and alpha 255 gives c itself.
uint8_t over(uint8_t c, uint8_t a) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); }

// The products wrap modulo 256 in the casts. Since 41 is odd, the red value differs for each of
// the 256 possible indices, so a wrongly read index shows up as a wrong colour.
Colour paletteEntry(int i) { return {uint8_t(i * 41 + 7), uint8_t(255 - i * 13), uint8_t(i * 97)}; }
// Entry 0 is fully clear and later entries wrap around, entry 5 for instance getting 265 % 256 =
// 9.
uint8_t paletteAlpha(int i) { return uint8_t(i * 53 % 256); }

// What pixel (x, y) must show on white paper.
Colour expectedColour(const PngRecipe& r, int x, int y) {
  const int channels = channelsOf(r.colourType);
  // Palette pictures are settled first, because their one sample is an index and must not go
  // through the scaling that other samples get below.
  if (r.colourType == PNG_COLOR_TYPE_PALETTE) {
    const int index = int(sample(r, x, y, 0));
    Colour c = paletteEntry(index);
    if (r.transparency) {
      const uint8_t a = paletteAlpha(index);
      c = {over(c.r, a), over(c.g, a), over(c.b, a)};
    }
    return c;
  }
  const bool colour = (r.colourType & PNG_COLOR_MASK_COLOR) != 0;
  const int colourChannels = colour ? 3 : 1;
  uint8_t v[3];
  // Starts true only if there is a tRNS chunk, and stays true only while each colour sample equals
  // its counterpart in the tRNS colour.
  bool clear = r.transparency;
  for (int c = 0; c < colourChannels; ++c) {
    v[c] = eightBits(r, sample(r, x, y, c));
    // The comparison uses the samples at full depth, not their eight-bit forms: two 16-bit samples
    // that share a high byte but differ in the low one are different colours, and such a pixel
    // stays opaque.
    clear = clear && sample(r, x, y, c) == transparentSample(r, c);
  }
  if (!colour) v[1] = v[2] = v[0];
  if (clear) return {255, 255, 255};
  // True only for grey+alpha (2 = 1 + 1) and RGBA (4 = 3 + 1), whose last channel is the alpha.
  if (channels == colourChannels + 1) {
    // Alpha is cut to eight bits before blending, just as the colours were, so the expected
    // rounding is that of an eight-bit blend even for 16-bit files.
    const uint8_t a = eightBits(r, sample(r, x, y, channels - 1));
    for (uint8_t& s : v) s = over(s, a);
  }
  return {v[0], v[1], v[2]};
}

// libpng calls this for each piece of output. The io pointer is the string handed to
// png_set_write_fn in writePng, which must stay alive until the write struct is destroyed.
void appendBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Builds the whole PNG in memory from the recipe: header, optional palette and tRNS, then rows
// packed by hand from sample. The caller gets the bytes, or an empty string and a recorded failure
// if libpng reports an error.
std::string writePng(const PngRecipe& r) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handler is installed above, so libpng reports an error by jumping back to this point,
  // where setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write " << describe(r);
    return "";
  }
  png_set_write_fn(png, &bytes, appendBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(r.width), png_uint_32(r.height), r.bitDepth, r.colourType,
               r.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Only meaningful for palette pictures, whose palette is always filled to the full 2, 4, 16 or
  // 256 entries; other types may pass through here with depth 16 and ignore it.
  const int entries = 1 << r.bitDepth;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  png_color_16 transparent{};
  if (r.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < entries; ++i) {
      const Colour c = paletteEntry(i);
      palette.push_back({c.r, c.g, c.b});
      alphas.push_back(paletteAlpha(i));
    }
    png_set_PLTE(png, info, palette.data(), entries);
    if (r.transparency) png_set_tRNS(png, info, alphas.data(), entries, nullptr);
  } else if (r.transparency) {
    // libpng takes the gray field for grey pictures and red, green and blue for RGB ones. Filling
    // all four serves both, with channel 0 standing for gray and red alike.
    transparent.gray = png_uint_16(transparentSample(r, 0));
    transparent.red = png_uint_16(transparentSample(r, 0));
    transparent.green = png_uint_16(transparentSample(r, 1));
    transparent.blue = png_uint_16(transparentSample(r, 2));
    png_set_tRNS(png, info, nullptr, 0, &transparent);
  }
  // Writes the chunks that come before the image data, so the header, palette and tRNS must all
  // have been set by now.
  png_write_info(png, info);
  const int channels = channelsOf(r.colourType);
  // Rounds up to whole bytes: 13 one-bit pixels need (13 + 7) / 8 = 2 bytes. The rows start out
  // zeroed, which the OR in the packing below relies on.
  const size_t rowBytes = (size_t(r.width) * channels * r.bitDepth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(size_t(r.height), std::vector<png_byte>(rowBytes));
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const uint32_t v = sample(r, x, y, c);
        const size_t at = size_t(x) * channels + size_t(c);
        if (r.bitDepth == 16) {
          // PNG stores 16-bit samples with the high byte first.
          rows[size_t(y)][2 * at] = png_byte(v >> 8);
          rows[size_t(y)][2 * at + 1] = png_byte(v);
        } else if (r.bitDepth == 8) {
          rows[size_t(y)][at] = png_byte(v);
        } else {
          const size_t bit = at * size_t(r.bitDepth);
          // The leftmost sample goes into the highest bits. Sample 5 at 2 bits starts at bit 10,
          // so it lands in byte 1, shifted left by 8 - 2 - 2 = 4. Depths 1, 2 and 4 divide 8, so a
          // sample never straddles two bytes.
          rows[size_t(y)][bit / 8] |= png_byte(v << (8 - r.bitDepth - bit % 8));
        }
      }
    }
  }
  // png_write_image wants an array of row pointers over the complete picture, and from it makes
  // all seven passes itself when the file is interlaced. The rows must not be resized once their
  // addresses are taken.
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// Lists the colours row by row from the top left, the same order as shown, so the two vectors can
// be compared directly.
std::vector<Colour> expected(const PngRecipe& r) {
  std::vector<Colour> out;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) out.push_back(expectedColour(r, x, y));
  }
  return out;
}

// Brings each pixel format down to plain RGB, so that a raster can be compared with expected
// whichever format the reader chose.
std::vector<Colour> shown(const testing::Raster& raster) {
  std::vector<Colour> out;
  for (const auto& row : raster.rows) {
    for (int32_t x = 0; x < raster.info.width; ++x) {
      switch (raster.info.format) {
        case PixelFormat::kGrey: out.push_back({row[x], row[x], row[x]}); break;
        case PixelFormat::kRgb: out.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]}); break;
        case PixelFormat::kIndexed: {
          // The palette holds three bytes per entry, so index 2 starts at byte 6.
          const uint8_t* p = raster.info.palette + 3 * row[x];
          out.push_back({p[0], p[1], p[2]});
          break;
        }
      }
    }
  }
  return out;
}

// PNG chunks, for making damaged files out of good ones.
struct Chunk {
  std::string name;
  size_t at;  // offset of the length field
  size_t length;
};

std::vector<Chunk> chunksOf(const std::string& png) {
  std::vector<Chunk> chunks;
  // The first chunk follows the 8-byte PNG signature.
  size_t at = 8;
  // A chunk takes 12 bytes besides its body: 4 for the length, 4 for the name and 4 for the CRC.
  // Fewer bytes than that at the end cannot be a chunk, and the loop stops.
  while (at + 12 <= png.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(png.data() + at);
    // The bytes are read as unsigned; as plain char, values from 0x80 up could be sign-extended
    // and spoil the length.
    const size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
    chunks.push_back({png.substr(at + 4, 4), at, length});
    at += 12 + length;
  }
  return chunks;
}

Chunk find(const std::string& png, const std::string& name) {
  for (const Chunk& c : chunksOf(png)) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no " << name << " chunk";
  // The failure is already recorded but the test runs on, with a chunk at offset 0 and of length
  // 0.
  return {};
}

std::string big32(uint32_t v) {
  return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// The CRC-32 that PNG chunks carry.
uint32_t crc32Of(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

std::string makeChunk(const std::string& name, const std::string& body) {
  // The length counts the body alone, while the CRC covers name and body but not the length.
  return big32(uint32_t(body.size())) + name + body + big32(crc32Of(name + body));
}

// The file with one chunk's body replaced, its CRC made right again.
std::string withBody(const std::string& png, const std::string& name, const std::string& body) {
  const Chunk c = find(png, name);
  // The old chunk is skipped with its 12 bytes of framing, so the new body may be longer or
  // shorter than the old one.
  return png.substr(0, c.at) + makeChunk(name, body) + png.substr(c.at + 12 + c.length);
}

std::string withChunkBefore(const std::string& png, const std::string& before,
                            const std::string& chunk) {
  // Finds the first chunk of that name. Repeated insertions before the same chunk keep their
  // order, since each new one lands after those inserted earlier.
  const Chunk c = find(png, before);
  return png.substr(0, c.at) + chunk + png.substr(c.at);
}

std::string ihdr(uint32_t width, uint32_t height, int bitDepth, int colourType) {
  // The three zero bytes are the compression method, the filter method and the interlace method.
  // The last of them, byte 12 of the body, is what a caller changes to claim an interlaced
  // picture.
  return big32(width) + big32(height) + char(bitDepth) + char(colourType) + std::string(3, '\0');
}

// Each test gets its own fixture object and so its own folder. The helpers write the given bytes
// to a file there and run readPng on it: read for files that must convert, refusal for files that
// must not.
class PngReaderTest : public ::testing::Test {
 protected:
  testing::Raster read(const std::string& bytes, std::string* warnings = nullptr) {
    folder_.write("picture.png", bytes);
    const testing::Raster raster =
        testing::readWithWarnings(readPng, folder_.file("picture.png"), warnings);
    return raster;
  }
  std::string refusal(const std::string& bytes) {
    folder_.write("bad.png", bytes);
    return refusalOf(folder_.file("bad.png"));
  }
  std::string refusalOf(const std::string& path) { return testing::refusalOfFile(readPng, path); }

  TempFolder folder_;
};

TEST_F(PngReaderTest, EveryColourTypeAndBitDepthShowsItsSamplesOnWhite) {
  struct Kind {
    int colourType;
    std::vector<int> depths;
    bool canHaveTransparency;
  };
  const Kind kinds[] = {
      {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
      {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},   {PNG_COLOR_TYPE_RGB, {8, 16}, true},
      {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
  };
  int files = 0;
  for (const Kind& kind : kinds) {
    for (int depth : kind.depths) {
      for (bool transparency : {false, true}) {
        // PNG forbids a tRNS chunk in the two types that carry an alpha channel.
        if (transparency && !kind.canHaveTransparency) continue;
        for (bool interlaced : {false, true}) {
          PngRecipe recipe;
          recipe.colourType = kind.colourType;
          recipe.bitDepth = depth;
          recipe.transparency = transparency;
          recipe.interlaced = interlaced;
          SCOPED_TRACE(describe(recipe));
          const testing::Raster got = read(writePng(recipe));
          ++files;
          EXPECT_EQ(got.info.width, recipe.width);
          EXPECT_EQ(got.info.height, recipe.height);
          EXPECT_EQ(got.info.orientation, 1);
          // The palette type is checked first because its number has the colour bit set too and
          // would otherwise pass for RGB. Alpha makes no difference to the format, since it is
          // already blended into white.
          const PixelFormat format =
              kind.colourType == PNG_COLOR_TYPE_PALETTE  ? PixelFormat::kIndexed
              : (kind.colourType & PNG_COLOR_MASK_COLOR) ? PixelFormat::kRgb
                                                         : PixelFormat::kGrey;
          EXPECT_EQ(got.info.format, format);
          EXPECT_TRUE(shown(got) == expected(recipe)) << "pixels differ";
        }
      }
    }
  }
  // Grey gives 5 depths and palette 4, each with and without tRNS; grey+alpha gives 2, RGB 2 with
  // and without tRNS, RGBA 2. That is 26, doubled by interlacing to 52, and the count catches a
  // loop that silently skips a combination.
  EXPECT_EQ(files, 2 * (10 + 8 + 2 + 4 + 2));
}

// Adam7 gives every size its own mix of passes, some of them empty.
TEST_F(PngReaderTest, InterlacedPicturesOfEverySmallSize) {
  // Adam7 works in blocks of 8 by 8, so sizes up to 9 cover every partial block and the step into
  // a second one. The second pass, for example, starts at column 4 and is empty for widths below
  // 5.
  for (int width = 1; width <= 9; ++width) {
    for (int height = 1; height <= 9; ++height) {
      PngRecipe recipe;
      recipe.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
      recipe.interlaced = true;
      recipe.width = width;
      recipe.height = height;
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      EXPECT_TRUE(shown(read(writePng(recipe))) == expected(recipe));
    }
  }
}

TEST_F(PngReaderTest, RefusesFilesThatLoseOrHaveNoPicture) {
  PngRecipe recipe;
  recipe.width = 200;
  recipe.height = 50;
  const std::string good = writePng(recipe);
  const Chunk idat = find(good, "IDAT");
  // The 8 skips the length and name fields, so the offset falls halfway through the compressed
  // body.
  const size_t middle = idat.at + 8 + idat.length / 2;
  std::string crcError = good;
  crcError[middle] = char(crcError[middle] ^ 0x10);
  std::string corruptData = good;
  // Starts two bytes into the body, leaving the zlib header intact so that the fault lies in the
  // deflate data itself.
  for (size_t i = idat.at + 10; i < idat.at + 8 + idat.length; ++i) corruptData[i] = char(0xA5);
  // Recomputes the CRC over the spoiled body; otherwise the CRC check could refuse the file before
  // the deflate data is put to the test.
  corruptData = withBody(corruptData, "IDAT", corruptData.substr(idat.at + 8, idat.length));
  std::string lastCrc = good;  // the data intact, only its CRC wrong
  // The byte just past the body is the first byte of the CRC.
  lastCrc[idat.at + 8 + idat.length] = char(lastCrc[idat.at + 8 + idat.length] ^ 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "not a PNG file"},
      {"not a PNG", "GIF89a and more bytes", "not a PNG file"},
      {"signature only", good.substr(0, 8), "file ends inside the picture data"},
      {"cut inside IHDR", good.substr(0, 20), "file ends inside the picture data"},
      {"cut inside IDAT", good.substr(0, middle), "file ends inside the picture data"},
      {"cut before IDAT", good.substr(0, idat.at), "file ends inside the picture data"},
      {"CRC error inside IDAT", crcError, "damaged"},
      {"CRC error of the only IDAT, its data intact", lastCrc, "CRC error"},
      {"corrupt deflate data, CRC right", corruptData, ""},
      {"larger than 400 million pixels", withBody(good, "IHDR", ihdr(30000, 30000, 8, 2)),
       "400 million"},
      {"wider than a million pixels", withBody(good, "IHDR", ihdr(1'040'000, 1, 8, 2)), "wider"},
      {"no width", withBody(good, "IHDR", ihdr(0, 50, 8, 2)), ""},
      {"palette picture without a palette", withBody(good, "IHDR", ihdr(200, 50, 8, 3)), "PLTE"},
      {"unknown critical chunk", withChunkBefore(good, "IDAT", makeChunk("ZZZZ", "x")), ""},
      {"no image data", good.substr(0, idat.at) + makeChunk("IEND", ""), ""},
      // Never a buffer of the size it claims.
      {"a text chunk that claims 2 GB", good.substr(0, idat.at) + big32(0x7E000000) + "tEXtC",
       "file ends inside the picture data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = refusal(c.bytes);
    EXPECT_NE(reason, "");
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  EXPECT_NE(refusalOf(folder_.file("absent.png")).find("cannot open"), std::string::npos);
}

// Damage that loses nothing of the picture converts it, with a warning.
TEST_F(PngReaderTest, HarmlessDamageOnlyWarns) {
  PngRecipe recipe;
  const std::string good = writePng(recipe);
  const Chunk iend = find(good, "IEND");
  // The length is given because the text contains a zero byte, at which the literal would
  // otherwise end: 7 + 1 + 3 = 11.
  std::string badText = makeChunk("tEXt", std::string("Comment\0bad", 11));
  badText.back() = char(badText.back() ^ 1);
  std::string badIendCrc = good;
  // IEND has no body, so its CRC starts right after the length and name, at offset 8.
  badIendCrc[iend.at + 8] = char(badIendCrc[iend.at + 8] ^ 1);
  struct Case {
    const char* name;
    std::string bytes;
    const char* warning;  // "" when no warning is due
  };
  const Case cases[] = {
      {"no IEND", good.substr(0, iend.at), "end chunk"},
      {"cut inside IEND", good.substr(0, iend.at + 6), "end chunk"},
      {"tEXt before IDAT with a bad CRC", withChunkBefore(good, "IDAT", badText), "CRC"},
      {"tEXt after IDAT with a bad CRC", withChunkBefore(good, "IEND", badText), "CRC"},
      {"IEND with a bad CRC", badIendCrc, "CRC"},
      {"bad gAMA", withChunkBefore(good, "IDAT", makeChunk("gAMA", big32(0))), "gAMA"},
      {"bytes after IEND", good + "trailing bytes", ""},
      {"a cut text chunk that claims 2 GB after the image data",
       good.substr(0, iend.at) + big32(0x7E000000) + "tEXtC", "end chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string warnings;
    // Whatever the damage, the pixels must equal those of the undamaged file.
    EXPECT_TRUE(shown(read(c.bytes, &warnings)) == expected(recipe));
    if (*c.warning == '\0') {
      EXPECT_EQ(warnings, "");
    } else {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
      EXPECT_NE(warnings.find("warning: "), std::string::npos) << warnings;
    }
  }
}

// One row of 8-bit palette indices under a palette of two colours, made
// by hand: libpng writes no index beyond the palette.
std::string twoColourPaletteRow(const std::string& indices) {
  const std::string row = std::string(1, '\0') + indices;  // filter type 0
  // compressBound gives the worst-case size, so the buffer cannot be too small; compress then sets
  // size to the bytes really used, and the resize below drops the rest.
  uLongf size = compressBound(uLong(row.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(row.data()), uLong(row.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1A\n", 8) +
         makeChunk("IHDR", ihdr(uint32_t(indices.size()), 1, 8, PNG_COLOR_TYPE_PALETTE)) +
         makeChunk("PLTE", "\x10\x20\x30\xF0\xE0\xD0") + makeChunk("IDAT", packed) +
         makeChunk("IEND", "");
}

// An index beyond the palette, from the first one beyond it, is said once
// and prints black; the palette's own indices say nothing.
TEST_F(PngReaderTest, IndicesBeyondThePaletteAreSaidAndPrintBlack) {
  const std::string warning = "indices beyond its palette of 2 colours; they print black";
  struct Case {
    std::string indices;
    bool warned;
  };
  // With two colours, index 2 is the first one out of range. The last row has two different bad
  // indices, 0xFF and 2, to show that they still bring a single warning.
  const Case cases[] = {{std::string("\0\1\1\0", 4), false},
                        {std::string("\0\1\2\0", 4), true},
                        {std::string("\0\xFF\2\1", 4), true}};
  for (const Case& c : cases) {
    std::string warnings;
    const std::vector<Colour> colours = shown(read(twoColourPaletteRow(c.indices), &warnings));
    EXPECT_EQ(warnings.find(warning) != std::string::npos, c.warned) << warnings;
    // Counts line ends, so a second warning of any kind fails the case too.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), c.warned ? 1 : 0) << warnings;
    ASSERT_EQ(colours.size(), c.indices.size());
    for (size_t x = 0; x < c.indices.size(); ++x) {
      // The cast matters for 0xFF, which a signed char would turn into -1.
      const uint8_t index = uint8_t(c.indices[x]);
      const Colour black{0, 0, 0}, first{0x10, 0x20, 0x30}, second{0xF0, 0xE0, 0xD0};
      EXPECT_TRUE(colours[x] == (index == 0 ? first : index == 1 ? second : black)) << x;
    }
  }
}

// The samples are used as stored: chunks that describe the colours for a
// colour-managed display change no pixel and bring no warning.
TEST_F(PngReaderTest, ColourDescriptionsChangeNothing) {
  for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY_ALPHA}) {
    PngRecipe recipe;
    recipe.colourType = colourType;
    const std::string good = writePng(recipe);
    std::string described = good;
    // The sRGB colour space as gAMA and cHRM give it, and fewer significant
    // bits than stored.
    std::string chromaticities;
    // Each value is a coordinate times 100000, so 31270 stands for 0.3127; they come in pairs of x
    // and y for white, red, green and blue.
    for (uint32_t v : {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}) {
      chromaticities += big32(v);
    }
    // sBIT has one byte per channel, two for grey+alpha and three for RGB; a palette picture also
    // has three, for the colours of its entries.
    const std::string significant =
        colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? "\x05\x05" : "\x05\x05\x05";
    for (const std::string& chunk :
         {makeChunk("gAMA", big32(45455)), makeChunk("sRGB", std::string(1, '\0')),
          makeChunk("cHRM", chromaticities), makeChunk("sBIT", significant)}) {
      // In a palette picture these chunks must stand before PLTE to be valid; the other types have
      // no PLTE here, so before IDAT is enough.
      described =
          withChunkBefore(described, colourType == PNG_COLOR_TYPE_PALETTE ? "PLTE" : "IDAT", chunk);
    }
    SCOPED_TRACE(describe(recipe));
    std::string warnings;
    EXPECT_TRUE(shown(read(described, &warnings)) == expected(recipe));
    EXPECT_EQ(warnings, "");
  }
}

std::string exifBlock(bool bigEndian, uint16_t orientation) {
  auto u16 = [&](uint16_t v) {
    return bigEndian ? std::string{char(v >> 8), char(v & 0xFF)}
                     : std::string{char(v & 0xFF), char(v >> 8)};
  };
  // Puts the high half first for big-endian and the low half first for little-endian, so u32(8)
  // becomes 00 00 00 08 or 08 00 00 00.
  auto u32 = [&](uint32_t v) {
    return u16(bigEndian ? uint16_t(v >> 16) : uint16_t(v)) +
           u16(bigEndian ? uint16_t(v) : uint16_t(v >> 16));
  };
  // A minimal TIFF block: byte order mark, the number 42, and offset 8, where the only directory
  // starts right after this header. Its single entry is tag 0x0112, the orientation, of type 3
  // (16-bit) and count 1. The value fills the first half of a 4-byte field, hence the u16(0) after
  // it, and the final zero says that no directory follows.
  return std::string(bigEndian ? "MM" : "II") + u16(42) + u32(8) + u16(1) + u16(0x0112) + u16(3) +
         u32(1) + u16(orientation) + u16(0) + u32(0);
}

TEST_F(PngReaderTest, ReportsTheOrientationOfAnExifChunkBeforeTheImageData) {
  PngRecipe recipe;
  const std::string good = writePng(recipe);
  struct Case {
    const char* name;
    std::string bytes;
    int orientation;
  };
  const std::string mark("Exif\0\0", 6);
  const Case cases[] = {
      {"none", good, 1},
      {"big-endian 6", withChunkBefore(good, "IDAT", makeChunk("eXIf", exifBlock(true, 6))), 6},
      {"little-endian 8", withChunkBefore(good, "IDAT", makeChunk("eXIf", exifBlock(false, 8))), 8},
      {"after the image data: too late, ignored",
       withChunkBefore(good, "IEND", makeChunk("eXIf", exifBlock(true, 6))), 1},
      {"value 9 ignored", withChunkBefore(good, "IDAT", makeChunk("eXIf", exifBlock(true, 9))), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Raster got = read(c.bytes);
    EXPECT_EQ(got.info.orientation, c.orientation);
    // The orientation is only reported; the pixels stay in stored order.
    EXPECT_TRUE(shown(got) == expected(recipe));
  }
}

// The frames are counted in the file, not taken from what its acTL chunk
// claims.
TEST_F(PngReaderTest, AnAnimatedPngGivesItsDefaultImageAndSaysHowManyFramesAreLeftOut) {
  PngRecipe recipe;
  const std::string good = writePng(recipe);
  const std::string fctl = makeChunk("fcTL", std::string(26, '\0'));
  // Builds a file whose acTL claims one number of frames while the file really holds framesAfter,
  // plus one if the default image is a frame. An fcTL before IDAT is what makes the default image
  // part of the animation.
  auto animated = [&](uint32_t claimed, bool defaultIsFrame, int framesAfter) {
    std::string bytes = withChunkBefore(good, "IDAT", makeChunk("acTL", big32(claimed) + big32(0)));
    if (defaultIsFrame) bytes = withChunkBefore(bytes, "IDAT", fctl);
    for (int i = 0; i < framesAfter; ++i) {
      // The fdAT body is a sequence number and a single byte that is no usable image data, so the
      // case passes only if the reader leaves these frames undecoded.
      bytes = withChunkBefore(bytes, "IEND", fctl + makeChunk("fdAT", big32(uint32_t(i)) + "x"));
    }
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* warning;
    bool claimWarned;
  };
  // The first case holds 4 frames and leaves out 3, the default image being one of them; the
  // second also holds 4 but leaves out all 4. Both match their acTL claim, so neither may mention
  // it.
  const Case cases[] = {
      {"default image is the first frame", animated(4, true, 3), "3 animation frames", false},
      {"default image outside the animation", animated(4, false, 4), "4 animation frames", false},
      {"acTL claims more than the file holds", animated(1000000, true, 1),
       "its acTL chunk claims 1000000 frames, the file holds 2", true},
      {"acTL claims frames the file lacks", animated(4, true, 0),
       "its acTL chunk claims 4 frames, the file holds 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string warnings;
    EXPECT_TRUE(shown(read(c.bytes, &warnings)) == expected(recipe));
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("claims") != std::string::npos, c.claimWarned) << warnings;
  }
}

// A picture wider than a KNP picture holds is reduced by the converter, as
// one of any format: a whole factor, one grey pixel a block, a warning.
TEST(PngConverterTest, APictureTooWideForKnpIsReduced) {
  TempFolder folder;
  PngRecipe wide;
  wide.colourType = PNG_COLOR_TYPE_GRAY;
  wide.width = 30000;
  wide.height = 5;
  folder.write("wide.png", writePng(wide));
  const testing::RunResult r = testing::runConverterProgram(
      testing::binFolder() + "/PNG_ZUNO.EXE", folder.file("wide.png"), folder.file("out.knp"));
  ASSERT_EQ(r.exitCode, 0) << testing::describe(r);
  EXPECT_NE(r.err.find("warning: "), std::string::npos) << r.err;
  const testing::KnpFile knp = testing::parseKnp(folder.read("out.knp"));
  ASSERT_TRUE(knp.ok) << knp.problem;
  // 30000 pixels are halved to 15000. The same factor of 2 applies to the 5 rows, where the last
  // block holds a single row and still counts, giving 3.
  EXPECT_EQ(knp.width, 15000);
  EXPECT_EQ(knp.height, 3);
  EXPECT_EQ(knp.pixelKind, 8);
}

// A tiny file that claims a huge picture costs the converter nothing much:
// it is refused from its header, or as soon as its data runs out, within
// a few megabytes of memory.
TEST(PngConverterTest, HugeClaimsInSmallFilesAreRefusedWithinBounds) {
  if (!testing::kAddressSpaceLimitsWork) {
    GTEST_SKIP() << "an address-space limit cannot apply to a sanitizer build";
  }
  TempFolder folder;
  PngRecipe wide;
  wide.width = 20000;
  wide.height = 4;
  // Real data for 20000 x 4 pixels. Replacing only the IHDR body below makes the file claim far
  // more rows than its IDAT can fill.
  const std::string fourRows = writePng(wide);
  wide.interlaced = true;
  const std::string fourRowsInterlaced = writePng(wide);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // 20000 x 20000 and 1000000 x 400 are exactly 400 million pixels, not more. At 16-bit RGBA a
  // single row of the last case takes 8 million bytes, and the whole picture 3.2 thousand million.
  const Case cases[] = {
      {"100000 x 100000", withBody(fourRows, "IHDR", ihdr(100000, 100000, 8, 2)), "400 million"},
      {"20000 x 20000 with four rows of data", withBody(fourRows, "IHDR", ihdr(20000, 20000, 8, 2)),
       ""},
      {"20000 x 20000 interlaced, four rows of data",
       withBody(fourRowsInterlaced, "IHDR",
                ihdr(20000, 20000, 8, 2).replace(12, 1, 1, char(PNG_INTERLACE_ADAM7))),
       ""},
      {"1000000 x 400, 16-bit RGBA", withBody(fourRows, "IHDR", ihdr(1000000, 400, 16, 6)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 100000u);
    folder.write("huge.png", c.bytes);
    const testing::RunResult r =
        testing::runConverterBounded(testing::binFolder() + "/PNG_ZUNO.EXE",
                                     folder.file("huge.png"), folder.file("out.knp"), 16 << 20);
    EXPECT_TRUE(testing::isCleanRefusal(r, "PNG_ZUNO.EXE", folder.file("huge.png")));
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // A refusal must not leave an output file behind, not even a partial one.
    EXPECT_FALSE(folder.exists("out.knp"));
  }
  // The same bounds let a real picture through.
  PngRecipe normal;
  // Without this run, a limit too tight for the program to work at all could pass for proper
  // refusals above.
  folder.write("normal.png", writePng(normal));
  const testing::RunResult r =
      testing::runConverterBounded(testing::binFolder() + "/PNG_ZUNO.EXE",
                                   folder.file("normal.png"), folder.file("out.knp"), 16 << 20);
  EXPECT_EQ(r.exitCode, 0) << testing::describe(r);
}

}  // namespace
}  // namespace kantero::convert
