// SPDX-License-Identifier: Apache-2.0
// The TIFF reader on pictures written here with libtiff, in the variants the
// sample files lack: every bit depth of grey and palette, min-is-white,
// alpha, CMYK, planes, tiles, both byte orders, BigTIFF, the orientation
// tag, and damaged files that must be refused.
//
// Each picture is checked twice: against the colours the written samples
// mean (worked out here), and against libtiff's own RGBA interface reading
// the whole picture at once, which the reader must match exactly.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/handmade_files.h"
#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using testing::CollectSink;
using testing::TempFolder;

constexpr uint16_t kNoAlpha = 0xFFFF;

struct TiffRecipe {
  uint32_t width = 37;  // odd sizes: partial bytes, partial tiles and strips
  uint32_t height = 23;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t bits = 8;
  uint16_t colourSamples = 1;  // without the alpha sample
  uint16_t alpha = kNoAlpha;   // or EXTRASAMPLE_ASSOCALPHA / EXTRASAMPLE_UNASSALPHA
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = 0;  // 0: tag not written
  uint32_t rowsPerStrip = 5;
  uint32_t tileSize = 0;  // 0: strips; else square tiles
  bool bigEndian = false;
  bool bigTiff = false;
  uint16_t orientation = 0;         // 0: tag not written
  bool eightBitPalette = false;     // colour map written with values below 256
  bool jpegTablesInStrips = false;  // each JPEG strip complete in itself

  uint16_t samples() const { return uint16_t(colourSamples + (alpha != kNoAlpha ? 1 : 0)); }
};

// The sample the test writes at (x, y) for sample s, within the bit depth.
// Alpha runs through 0 and 255 and values between.
uint32_t sampleAt(const TiffRecipe& recipe, uint32_t x, uint32_t y, uint32_t s) {
  if (recipe.alpha != kNoAlpha && s == recipe.colourSamples) {
    const uint32_t alpha8 = (x * 29 + y * 11) % 256;
    return recipe.bits == 16 ? alpha8 * 257 : alpha8;
  }
  if (recipe.bits == 16) return (x * 4099 + y * 771 + s * 12345) & 0xFFFF;
  uint32_t value = (x * 13 + y * 7 + s * 50) % (1u << recipe.bits);
  // Associated alpha: colour already weighted, so never above alpha.
  if (recipe.alpha == EXTRASAMPLE_ASSOCALPHA)
    value = std::min(value, sampleAt(recipe, x, y, recipe.colourSamples));
  return value;
}

// Palette entry i, 16-bit as TIFF stores it.
uint16_t paletteEntry(const TiffRecipe& recipe, int i, int channel) {
  const uint32_t v = (uint32_t(i) * 97 + uint32_t(channel) * 85 + 11) % 256;
  return recipe.eightBitPalette ? uint16_t(v) : uint16_t(v * 257 + (i % 7) * 13);
}

// Packs the values (MSB first for depths below 8, machine order for 16).
std::vector<uint8_t> pack(const std::vector<uint32_t>& values, int bits) {
  std::vector<uint8_t> out;
  if (bits == 16) {
    out.resize(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) {
      const uint16_t v = uint16_t(values[i]);
      std::memcpy(out.data() + 2 * i, &v, 2);
    }
    return out;
  }
  out.assign((values.size() * size_t(bits) + 7) / 8, 0);
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t bit = i * size_t(bits);
    out[bit / 8] = uint8_t(out[bit / 8] | values[i] << (8 - bits - int(bit % 8)));
  }
  return out;
}

void writeTiff(const std::string& path, const TiffRecipe& recipe) {
  std::string mode = "w";
  mode += recipe.bigEndian ? "b" : "l";
  if (recipe.bigTiff) mode += "8";
  TIFF* tif = TIFFOpen(path.c_str(), mode.c_str());
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, recipe.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, recipe.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, recipe.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, recipe.samples());
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, recipe.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, recipe.planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, recipe.compression);
  if (recipe.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (recipe.compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    if (recipe.jpegTablesInStrips) TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
    if (recipe.photometric == PHOTOMETRIC_YCBCR) {
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // we hand RGB in
    }
  }
  if (recipe.predictor != 0) TIFFSetField(tif, TIFFTAG_PREDICTOR, recipe.predictor);
  if (recipe.orientation != 0) TIFFSetField(tif, TIFFTAG_ORIENTATION, recipe.orientation);
  if (recipe.alpha != kNoAlpha) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &recipe.alpha);
  if (recipe.photometric == PHOTOMETRIC_PALETTE) {
    const int entries = 1 << recipe.bits;
    std::vector<uint16_t> map[3];
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < entries; ++i) map[c].push_back(paletteEntry(recipe, i, c));
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  // The picture's samples, one plane per sample when planes are separate.
  const bool separate = recipe.planar == PLANARCONFIG_SEPARATE;
  const uint32_t planes = separate ? recipe.samples() : 1;
  const uint32_t perPixel = separate ? 1 : recipe.samples();
  auto rowSamples = [&](uint32_t y, uint32_t plane, uint32_t x0, uint32_t count) {
    std::vector<uint32_t> values;
    for (uint32_t x = x0; x < x0 + count; ++x) {
      for (uint32_t s = 0; s < perPixel; ++s) {
        values.push_back(x < recipe.width && y < recipe.height
                             ? sampleAt(recipe, x, y, separate ? plane : s)
                             : 0);
      }
    }
    return pack(values, recipe.bits);
  };
  if (recipe.tileSize == 0) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, recipe.rowsPerStrip);
    for (uint32_t plane = 0; plane < planes; ++plane) {
      for (uint32_t y = 0; y < recipe.height; ++y) {
        std::vector<uint8_t> row = rowSamples(y, plane, 0, recipe.width);
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, uint16_t(plane)), 1);
      }
    }
  } else {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, recipe.tileSize);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, recipe.tileSize);
    for (uint32_t plane = 0; plane < planes; ++plane) {
      for (uint32_t top = 0; top < recipe.height; top += recipe.tileSize) {
        for (uint32_t left = 0; left < recipe.width; left += recipe.tileSize) {
          std::vector<uint8_t> tile;
          for (uint32_t y = top; y < top + recipe.tileSize; ++y) {
            const std::vector<uint8_t> row = rowSamples(y, plane, left, recipe.tileSize);
            tile.insert(tile.end(), row.begin(), row.end());
          }
          ASSERT_GT(TIFFWriteTile(tif, tile.data(), left, top, 0, uint16_t(plane)), 0);
        }
      }
    }
  }
  TIFFClose(tif);
}

using Rgb = std::vector<uint8_t>;  // width * height * 3

// A raster expanded to RGB, as the sample manifest hashes it.
Rgb expand(const testing::Raster& raster) {
  Rgb out;
  for (const auto& row : raster.rows) {
    for (int32_t x = 0; x < raster.info.width; ++x) {
      switch (raster.info.format) {
        case PixelFormat::kRgb:
          out.insert(out.end(), row.begin() + 3 * x, row.begin() + 3 * x + 3);
          break;
        case PixelFormat::kGrey: out.insert(out.end(), 3, row[size_t(x)]); break;
        case PixelFormat::kIndexed:
          out.insert(out.end(), raster.info.palette + 3 * row[size_t(x)],
                     raster.info.palette + 3 * row[size_t(x)] + 3);
          break;
      }
    }
  }
  return out;
}

uint8_t straightOverWhite(uint32_t c, uint32_t a) {
  return uint8_t((c * a + 255 * (255 - a) + 127) / 255);
}
uint8_t weightedOverWhite(uint32_t c, uint32_t a) { return uint8_t(std::min(255u, c + 255 - a)); }

// What the written samples mean, pixel by pixel, as the samples README and
// the RGBA interface have it.
Rgb meaning(const TiffRecipe& recipe) {
  Rgb out;
  const uint32_t range = (1u << recipe.bits) - 1;
  for (uint32_t y = 0; y < recipe.height; ++y) {
    for (uint32_t x = 0; x < recipe.width; ++x) {
      auto s = [&](uint32_t i) { return sampleAt(recipe, x, y, i); };
      const uint32_t alpha = recipe.alpha == kNoAlpha ? 255
                             : recipe.bits == 16      ? s(recipe.colourSamples) >> 8
                                                      : s(recipe.colourSamples);
      auto over = [&](uint32_t c) {
        return recipe.alpha == EXTRASAMPLE_ASSOCALPHA ? weightedOverWhite(c, alpha)
                                                      : straightOverWhite(c, alpha);
      };
      switch (recipe.photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE: {
          // Grey keeps the high byte of 16-bit samples; lower depths stretch.
          uint32_t grey = recipe.bits == 16 ? s(0) >> 8 : s(0) * 255 / range;
          if (recipe.photometric == PHOTOMETRIC_MINISWHITE) grey = 255 - grey;
          out.insert(out.end(), 3, over(grey));
          break;
        }
        case PHOTOMETRIC_PALETTE:
          for (int c = 0; c < 3; ++c) {
            const uint16_t entry = paletteEntry(recipe, int(s(0)), c);
            out.push_back(uint8_t(recipe.eightBitPalette ? entry : entry >> 8));
          }
          break;
        case PHOTOMETRIC_RGB:
          for (uint32_t c = 0; c < 3; ++c) {
            // Colour rounds 16-bit samples to 8 bits.
            out.push_back(over(recipe.bits == 16 ? (s(c) * 255 + 32767) / 65535 : s(c)));
          }
          break;
        case PHOTOMETRIC_SEPARATED:
          for (uint32_t c = 0; c < 3; ++c)
            out.push_back(uint8_t((255 - s(c)) * (255 - s(3)) / 255));
          break;
        default: ADD_FAILURE() << "no meaning for photometric " << recipe.photometric;
      }
    }
  }
  return out;
}

// libtiff's RGBA interface on the whole picture in its stored orientation,
// composited over white: colour comes with associated alpha, grey mostly as
// stored.
Rgb rgbaInterface(const std::string& path, const TiffRecipe& recipe) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return {};
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  std::vector<uint32_t> raster(size_t{recipe.width} * recipe.height);
  EXPECT_EQ(
      TIFFReadRGBAImageOriented(tif, recipe.width, recipe.height, raster.data(), orientation, 1),
      1);
  TIFFClose(tif);
  const bool grey =
      recipe.photometric == PHOTOMETRIC_MINISBLACK || recipe.photometric == PHOTOMETRIC_MINISWHITE;
  // Grey comes weighted by its alpha when the file stores it so, and when
  // the interface weights straight alpha in a plane of its own.
  const bool weighted = !grey || recipe.alpha == EXTRASAMPLE_ASSOCALPHA ||
                        (recipe.alpha != kNoAlpha && recipe.planar == PLANARCONFIG_SEPARATE);
  Rgb out;
  for (uint32_t abgr : raster) {
    const uint32_t a = TIFFGetA(abgr);
    for (uint32_t c : {TIFFGetR(abgr), TIFFGetG(abgr), TIFFGetB(abgr)}) {
      out.push_back(weighted ? weightedOverWhite(c, a) : straightOverWhite(c, a));
    }
  }
  return out;
}

struct ReadResult {
  testing::Raster raster;
  std::string warnings;
};

ReadResult readFile(const std::string& path) {
  CollectSink sink;
  ::testing::internal::CaptureStderr();
  try {
    readTiff(path.c_str(), sink);
  } catch (...) {
    ::testing::internal::GetCapturedStderr();
    throw;
  }
  ReadResult result{sink.raster, ::testing::internal::GetCapturedStderr()};
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(sink.ends, 1);
  EXPECT_EQ(int64_t(result.raster.rows.size()), int64_t(result.raster.info.height));
  return result;
}

std::string refusal(const std::string& path) {
  return testing::refusalReason([&] { readFile(path); });
}

struct VariantCase {
  const char* name;
  std::function<void(TiffRecipe&)> set;
  PixelFormat format;
  bool exactMeaning = true;       // false: lossy, only the RGBA interface is compared
  bool likeRgbaInterface = true;  // false: the reader deliberately differs
};

TEST(TiffReaderTest, ReadsEveryVariantLikeTheRgbaInterface) {
  auto grey = [](uint16_t bits, uint16_t photometric = PHOTOMETRIC_MINISBLACK) {
    return [=](TiffRecipe& s) {
      s.bits = bits;
      s.photometric = photometric;
    };
  };
  auto palette = [](uint16_t bits) {
    return [=](TiffRecipe& s) {
      s.bits = bits;
      s.photometric = PHOTOMETRIC_PALETTE;
    };
  };
  auto rgb = [](TiffRecipe& s) {
    s.photometric = PHOTOMETRIC_RGB;
    s.colourSamples = 3;
  };
  auto with = [](std::function<void(TiffRecipe&)> first, std::function<void(TiffRecipe&)> then) {
    return [=](TiffRecipe& s) {
      first(s);
      then(s);
    };
  };
  const VariantCase cases[] = {
      {"grey 1-bit", grey(1), PixelFormat::kGrey},
      {"grey 2-bit", grey(2), PixelFormat::kGrey},
      {"grey 4-bit", grey(4), PixelFormat::kGrey},
      {"grey 8-bit", grey(8), PixelFormat::kGrey},
      {"grey 16-bit", grey(16), PixelFormat::kGrey},
      {"grey 16-bit big endian", with(grey(16), [](TiffRecipe& s) { s.bigEndian = true; }),
       PixelFormat::kGrey},
      {"min-is-white 1-bit", grey(1, PHOTOMETRIC_MINISWHITE), PixelFormat::kGrey},
      {"min-is-white 4-bit", grey(4, PHOTOMETRIC_MINISWHITE), PixelFormat::kGrey},
      {"min-is-white 8-bit", grey(8, PHOTOMETRIC_MINISWHITE), PixelFormat::kGrey},
      {"min-is-white 8-bit tiled",
       with(grey(8, PHOTOMETRIC_MINISWHITE), [](TiffRecipe& s) { s.tileSize = 16; }),
       PixelFormat::kGrey},
      {"G3 fax",
       with(grey(1, PHOTOMETRIC_MINISWHITE),
            [](TiffRecipe& s) { s.compression = COMPRESSION_CCITTFAX3; }),
       PixelFormat::kGrey},
      {"G4 fax",
       with(grey(1, PHOTOMETRIC_MINISWHITE),
            [](TiffRecipe& s) { s.compression = COMPRESSION_CCITTFAX4; }),
       PixelFormat::kGrey},
      {"palette 1-bit", palette(1), PixelFormat::kIndexed},
      {"palette 2-bit", palette(2), PixelFormat::kIndexed},
      {"palette 4-bit", palette(4), PixelFormat::kIndexed},
      {"palette 8-bit", palette(8), PixelFormat::kIndexed},
      {"palette 8-bit, 8-bit colour map",
       with(palette(8), [](TiffRecipe& s) { s.eightBitPalette = true; }), PixelFormat::kIndexed},
      {"palette 4-bit tiled", with(palette(4), [](TiffRecipe& s) { s.tileSize = 16; }),
       PixelFormat::kIndexed},
      {"palette 1-bit tiled PackBits",
       with(palette(1),
            [](TiffRecipe& s) {
              s.tileSize = 32;
              s.compression = COMPRESSION_PACKBITS;
            }),
       PixelFormat::kIndexed},
      {"RGB 8-bit", rgb, PixelFormat::kRgb},
      {"RGB 8-bit LZW with predictor",
       with(rgb,
            [](TiffRecipe& s) {
              s.compression = COMPRESSION_LZW;
              s.predictor = PREDICTOR_HORIZONTAL;
            }),
       PixelFormat::kRgb},
      {"RGB 8-bit tiled Deflate",
       with(rgb,
            [](TiffRecipe& s) {
              s.tileSize = 16;
              s.compression = COMPRESSION_ADOBE_DEFLATE;
            }),
       PixelFormat::kRgb},
      {"RGB 8-bit planar", with(rgb, [](TiffRecipe& s) { s.planar = PLANARCONFIG_SEPARATE; }),
       PixelFormat::kRgb},
      {"RGB 8-bit planar tiled",
       with(rgb,
            [](TiffRecipe& s) {
              s.planar = PLANARCONFIG_SEPARATE;
              s.tileSize = 16;
            }),
       PixelFormat::kRgb},
      {"RGB 16-bit big endian",
       with(rgb,
            [](TiffRecipe& s) {
              s.bits = 16;
              s.bigEndian = true;
            }),
       PixelFormat::kRgb},
      {"RGB 8-bit big endian BigTIFF",
       with(rgb,
            [](TiffRecipe& s) {
              s.bigEndian = true;
              s.bigTiff = true;
            }),
       PixelFormat::kRgb},
      {"RGB BigTIFF tiled",
       with(rgb,
            [](TiffRecipe& s) {
              s.bigTiff = true;
              s.tileSize = 16;
            }),
       PixelFormat::kRgb},
      {"RGB one strip", with(rgb, [](TiffRecipe& s) { s.rowsPerStrip = 1000; }), PixelFormat::kRgb},
      {"RGBA straight alpha", with(rgb, [](TiffRecipe& s) { s.alpha = EXTRASAMPLE_UNASSALPHA; }),
       PixelFormat::kRgb},
      {"RGBA associated alpha", with(rgb, [](TiffRecipe& s) { s.alpha = EXTRASAMPLE_ASSOCALPHA; }),
       PixelFormat::kRgb},
      {"RGBA planar tiled",
       with(rgb,
            [](TiffRecipe& s) {
              s.alpha = EXTRASAMPLE_UNASSALPHA;
              s.planar = PLANARCONFIG_SEPARATE;
              s.tileSize = 16;
            }),
       PixelFormat::kRgb},
      {"grey with straight alpha",
       with(grey(8), [](TiffRecipe& s) { s.alpha = EXTRASAMPLE_UNASSALPHA; }), PixelFormat::kGrey},
      // Associated (premultiplied) alpha: the grey over white is g + 255 - a,
      // row by row and through the RGBA interface alike.
      {"grey with associated alpha",
       with(grey(8), [](TiffRecipe& s) { s.alpha = EXTRASAMPLE_ASSOCALPHA; }), PixelFormat::kGrey},
      {"grey with associated alpha, tiled",
       with(grey(8),
            [](TiffRecipe& s) {
              s.alpha = EXTRASAMPLE_ASSOCALPHA;
              s.tileSize = 16;
            }),
       PixelFormat::kGrey, true, false},  // the partial tiles, as below
      {"grey with associated alpha, planes apart",
       with(grey(8),
            [](TiffRecipe& s) {
              s.alpha = EXTRASAMPLE_ASSOCALPHA;
              s.planar = PLANARCONFIG_SEPARATE;
            }),
       PixelFormat::kGrey},
      {"grey with straight alpha, planes apart",
       with(grey(8),
            [](TiffRecipe& s) {
              s.alpha = EXTRASAMPLE_UNASSALPHA;
              s.planar = PLANARCONFIG_SEPARATE;
            }),
       PixelFormat::kGrey},
      // libtiff 4.5's RGBA interface misplaces grey-with-alpha pixels in the
      // partial tiles at the right edge; the samples' meaning is the judge.
      {"min-is-white with alpha, tiled",
       with(grey(8, PHOTOMETRIC_MINISWHITE),
            [](TiffRecipe& s) {
              s.alpha = EXTRASAMPLE_UNASSALPHA;
              s.tileSize = 16;
            }),
       PixelFormat::kGrey, true, false},
      // The RGBA interface drops the alpha of 16-bit grey; paper still shows through.
      {"grey 16-bit with alpha",
       with(grey(16), [](TiffRecipe& s) { s.alpha = EXTRASAMPLE_UNASSALPHA; }), PixelFormat::kGrey,
       true, false},
      {"CMYK",
       [](TiffRecipe& s) {
         s.photometric = PHOTOMETRIC_SEPARATED;
         s.colourSamples = 4;
       },
       PixelFormat::kRgb},
      {"JPEG RGB",
       with(rgb,
            [](TiffRecipe& s) {
              s.compression = COMPRESSION_JPEG;
              s.rowsPerStrip = 16;
            }),
       PixelFormat::kRgb, false},
      {"JPEG YCbCr",
       with(rgb,
            [](TiffRecipe& s) {
              s.compression = COMPRESSION_JPEG;
              s.photometric = PHOTOMETRIC_YCBCR;
              s.rowsPerStrip = 16;
            }),
       PixelFormat::kRgb, false},
      {"JPEG grey tiled",
       with(grey(8),
            [](TiffRecipe& s) {
              s.compression = COMPRESSION_JPEG;
              s.tileSize = 16;
            }),
       PixelFormat::kGrey, false},
  };
  TempFolder folder;
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    TiffRecipe recipe;
    c.set(recipe);
    const std::string path = folder.file("variant.tif");
    writeTiff(path, recipe);
    const ReadResult got = readFile(path);
    EXPECT_EQ(got.raster.info.width, int32_t(recipe.width));
    EXPECT_EQ(got.raster.info.height, int32_t(recipe.height));
    EXPECT_EQ(got.raster.info.format, c.format);
    EXPECT_EQ(got.raster.info.orientation, 1);
    const Rgb pixels = expand(got.raster);
    if (c.exactMeaning) {
      EXPECT_TRUE(pixels == meaning(recipe)) << "pixels differ from the samples' meaning";
    }
    if (c.likeRgbaInterface) {
      EXPECT_TRUE(pixels == rgbaInterface(path, recipe)) << "pixels differ from libtiff's";
    }
    const bool eightBitMap = recipe.photometric == PHOTOMETRIC_PALETTE && recipe.eightBitPalette;
    EXPECT_EQ(got.warnings.empty(), !eightBitMap) << got.warnings;
  }
}

// The tag is reported and the rows stay as stored, on both ways through the
// pixels.
TEST(TiffReaderTest, ReportsTheOrientationTagWithoutApplyingIt) {
  TempFolder folder;
  for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
    for (uint16_t bits : {8, 16}) {  // row by row, and through the RGBA interface
      SCOPED_TRACE(std::to_string(orientation) + " at " + std::to_string(bits) + " bits");
      TiffRecipe recipe;
      recipe.photometric = PHOTOMETRIC_RGB;
      recipe.colourSamples = 3;
      recipe.bits = bits;
      recipe.orientation = orientation;
      recipe.tileSize = orientation % 2 == 0 ? 16 : 0;
      const std::string path = folder.file("oriented.tif");
      writeTiff(path, recipe);
      const ReadResult got = readFile(path);
      EXPECT_EQ(got.raster.info.orientation, orientation);
      EXPECT_EQ(got.raster.info.width, int32_t(recipe.width));
      EXPECT_TRUE(expand(got.raster) == meaning(recipe));
    }
  }
}

// ---------------------------------------------------------------------------
// Damaged files

// The one strip of a picture libtiff wrote, as stored (compressed).
std::string rawStrip(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "rc");  // c: strips as stored, not chopped
  EXPECT_NE(tif, nullptr);
  EXPECT_EQ(TIFFNumberOfStrips(tif), 1u);
  std::string bytes(size_t(TIFFRawStripSize(tif, 0)), '\0');
  EXPECT_GT(TIFFReadRawStrip(tif, 0, bytes.data(), tmsize_t(bytes.size())), 0);
  TIFFClose(tif);
  return bytes;
}

TEST(TiffReaderTest, RefusesDamagedFiles) {
  struct Codec {
    const char* name;
    uint16_t compression;
    uint16_t bits;
    uint16_t photometric;
  };
  const Codec codecs[] = {
      {"uncompressed", COMPRESSION_NONE, 8, PHOTOMETRIC_MINISBLACK},
      {"PackBits", COMPRESSION_PACKBITS, 8, PHOTOMETRIC_MINISBLACK},
      {"LZW", COMPRESSION_LZW, 8, PHOTOMETRIC_MINISBLACK},
      {"Deflate", COMPRESSION_ADOBE_DEFLATE, 8, PHOTOMETRIC_MINISBLACK},
      {"JPEG", COMPRESSION_JPEG, 8, PHOTOMETRIC_MINISBLACK},
      {"G3", COMPRESSION_CCITTFAX3, 1, PHOTOMETRIC_MINISWHITE},
      {"G4", COMPRESSION_CCITTFAX4, 1, PHOTOMETRIC_MINISWHITE},
      {"G4 through the RGBA interface", COMPRESSION_CCITTFAX4, 1, PHOTOMETRIC_MINISBLACK},
  };
  TempFolder folder;
  for (const Codec& codec : codecs) {
    SCOPED_TRACE(codec.name);
    TiffRecipe recipe;
    recipe.width = 120;
    recipe.height = 90;
    recipe.bits = codec.bits;
    recipe.photometric = codec.photometric;
    recipe.compression = codec.compression;
    recipe.rowsPerStrip = recipe.height;
    if (codec.compression == COMPRESSION_JPEG) recipe.bits = 8;
    recipe.jpegTablesInStrips = true;  // the container below has no JPEGTables tag
    writeTiff(folder.file("source.tif"), recipe);
    const std::string strip = rawStrip(folder.file("source.tif"));
    // The strip in a TIFF built byte by byte with its directory first, so
    // that cutting the file cuts only picture data.
    auto build = [&](const std::string& data, uint32_t claimed) {
      return testing::handmadeTiff(
          testing::stripEntries(recipe.width, recipe.height, recipe.bits, recipe.compression,
                                recipe.photometric, claimed),
          data);
    };
    // The container itself is sound: the whole strip converts.
    folder.write("whole.tif", build(strip, uint32_t(strip.size())));
    const Rgb whole = expand(readFile(folder.file("whole.tif")).raster);
    if (codec.compression != COMPRESSION_JPEG) {
      EXPECT_TRUE(whole == meaning(recipe));
    }
    const std::string half = strip.substr(0, strip.size() / 2);
    folder.write("cut-file.tif", build(half, uint32_t(strip.size())));
    folder.write("cut-strip.tif", build(half, uint32_t(half.size())));
    for (const char* name : {"cut-file.tif", "cut-strip.tif"}) {
      SCOPED_TRACE(name);
      // A reason that says something: never one that stops after a colon
      // where the compression library's own words were missing.
      const std::string reason = refusal(folder.file(name));
      const size_t last = reason.find_last_not_of(' ');
      ASSERT_NE(last, std::string::npos);
      EXPECT_NE(reason[last], ':') << reason;
    }
  }
}

TEST(TiffReaderTest, RefusesFilesThatAreNoPictureOrTooLarge) {
  TempFolder folder;
  const std::string strip(16, '\x55');
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"not a TIFF", "GIF89a and then some", ""},
      {"directory outside the file", std::string("II*\0\xF0\xFF\0\0", 8), ""},
      {"header larger than 400 million pixels",
       testing::handmadeTiff(
           testing::stripEntries(30000, 20000, 8, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 16),
           strip),
       "400 million"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("bad.tif", c.bytes);
    const std::string reason = refusal(folder.file("bad.tif"));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_NE(reason, "");
  }
  CollectSink sink;
  try {
    readTiff(folder.file("absent.tif").c_str(), sink);
    ADD_FAILURE() << "no error";
  } catch (const ConvertError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot open"), std::string::npos);
  }
}

// A tile far larger than the picture: only the rows the picture covers are
// decoded (the whole 65536 x 6096 tile would take 400 MB and more), so the
// picture converts. The RGBA interface decodes whole tiles, so there a tile
// larger than the decoder may hold is refused before its memory is taken.
TEST(TiffReaderTest, DecodesOfAGiantTileOnlyTheRowsThePictureCovers) {
  TempFolder folder;
  struct Case {
    uint32_t width;
    uint32_t height;
    uint16_t bits;
    const char* refusal;  // nullptr: converts
  };
  const Case cases[] = {
      {1, 1, 8, nullptr},
      {20, 16, 8, nullptr},
      {1, 1, 16, "more than 256 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                 std::to_string(c.bits) + " bits");
    folder.write("giant.tif",
                 testing::giantTileTiff(folder, c.width, c.height, c.bits, 65536, 6096));
    if (c.refusal != nullptr) {
      const std::string reason = refusal(folder.file("giant.tif"));
      EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
      continue;
    }
    const ReadResult got = readFile(folder.file("giant.tif"));
    ASSERT_EQ(got.raster.info.width, int32_t(c.width));
    ASSERT_EQ(got.raster.info.height, int32_t(c.height));
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        EXPECT_EQ(got.raster.rows[y][x], uint8_t(x + 3 * y)) << x << ", " << y;
      }
    }
  }
}

// libtiff turns an 8-bit palette picture whose colour map is missing or of
// the wrong length into a grey one without a word; its indices would print
// as grey values (almost black for small indices). Such a file is refused.
TEST(TiffReaderTest, RefusesAPalettePictureWithoutItsColourMap) {
  auto colourMap = [](uint32_t entries) {
    std::string bytes;
    for (int channel = 0; channel < 3; ++channel) {
      for (uint32_t i = 0; i < entries; ++i) bytes += testing::le16((i * 40 + 7) * 257 & 0xFFFF);
    }
    return bytes;
  };
  auto palettePicture = [&](uint16_t bits, int mapEntries) {
    const std::string pixels(bits == 8 ? 16 : 8, '\x03');
    std::vector<testing::TiffEntry> entries = testing::stripEntries(
        4, 4, bits, COMPRESSION_NONE, PHOTOMETRIC_PALETTE, uint32_t(pixels.size()));
    if (mapEntries > 0) {
      entries.push_back({320, 3, uint32_t(3 * mapEntries), 0, colourMap(uint32_t(mapEntries))});
    }
    return testing::handmadeTiff(entries, pixels);
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // nullptr: converts
  };
  const Case cases[] = {
      {"8-bit with its colour map", palettePicture(8, 256), nullptr},
      {"8-bit without a colour map", palettePicture(8, 0), "without a colour map"},
      {"8-bit, colour map one entry short", palettePicture(8, 255),
       "colour map holds 765 values; a palette of 8-bit indices needs 768"},
      {"8-bit, colour map one entry long", palettePicture(8, 257), "holds 771 values"},
      {"4-bit without a colour map", palettePicture(4, 0), "Colormap"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("palette.tif", c.bytes);
    if (c.reason == nullptr) {
      const ReadResult got = readFile(folder.file("palette.tif"));
      EXPECT_EQ(got.raster.info.format, PixelFormat::kIndexed);
      EXPECT_EQ(got.raster.info.palette[3 * 3], uint8_t(127));  // entry 3: (3 * 40 + 7) * 257 >> 8
      continue;
    }
    const std::string reason = refusal(folder.file("palette.tif"));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// A file of several pages gives its first page, and says how many pages
// were left out; a single page says nothing.
TEST(TiffReaderTest, ConvertsTheFirstOfSeveralPagesAndSaysHowManyWereLeftOut) {
  TempFolder folder;
  for (uint32_t pages : {1u, 2u, 5u}) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    const std::string path = folder.file("pages.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (uint32_t page = 0; page < pages; ++page) {
      // Each page of its own size and grey, so that the first is told apart.
      const uint32_t width = 3 + page;
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      std::vector<uint8_t> row(width, uint8_t(10 + page));
      for (uint32_t y = 0; y < 2; ++y) ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
      ASSERT_EQ(TIFFWriteDirectory(tif), 1);
    }
    TIFFClose(tif);
    const ReadResult got = readFile(path);
    EXPECT_EQ(got.raster.info.width, 3);
    EXPECT_EQ(got.raster.rows[1][2], 10);
    if (pages == 1) {
      EXPECT_EQ(got.warnings, "");
    } else {
      const std::string said = "the file holds " + std::to_string(pages) +
                               " pages; only the first is converted (" + std::to_string(pages - 1) +
                               " left out)";
      EXPECT_NE(got.warnings.find(said), std::string::npos) << got.warnings;
      EXPECT_EQ(std::count(got.warnings.begin(), got.warnings.end(), '\n'), 1) << got.warnings;
    }
  }
}

// A tag libtiff does not know loses no pixels: a warning, and the picture.
TEST(TiffReaderTest, UnknownTagIsOnlyAWarning) {
  TempFolder folder;
  TiffRecipe recipe;
  const std::string path = folder.file("tagged.tif");
  writeTiff(path, recipe);
  std::string bytes = testing::readFile(path);
  // Rename the last directory entry (Software is not written; the last
  // one is the highest tag) to a private number libtiff does not know.
  uint32_t directory;
  std::memcpy(&directory, bytes.data() + 4, 4);
  uint16_t count;
  std::memcpy(&count, bytes.data() + directory, 2);
  const size_t last = directory + 2 + (count - 1) * 12u;
  uint16_t tag;
  std::memcpy(&tag, bytes.data() + last, 2);
  ASSERT_TRUE(tag != 256 && tag != 257 && tag != 273 && tag != 279) << tag;
  bytes[last] = char(0xE8);
  bytes[last + 1] = char(0xFD);  // 65000
  testing::writeFile(path, bytes);
  const ReadResult got = readFile(path);
  EXPECT_NE(got.warnings.find("65000"), std::string::npos) << got.warnings;
  EXPECT_EQ(got.raster.info.width, int32_t(recipe.width));
}

}  // namespace
}  // namespace kantero::convert
