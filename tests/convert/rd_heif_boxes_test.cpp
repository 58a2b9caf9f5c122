// SPDX-License-Identifier: Apache-2.0
// The HEIF reader's check of what a file's boxes claim, on boxes made here:
// an image whose coded data (an H.265 sequence parameter set, an AV1
// sequence header) or grid description is larger than its 'ispe', and
// grids with more tiles than their picture needs.
#include "convert/rd_heif_boxes.h"

#include <cstdint>
#include <string>
#include <vector>

#include "convert/raster.h"
#include "fuzz/hostile_files.h"
#include "gtest/gtest.h"

namespace kantero::convert {
namespace {

using hostile::big;
using hostile::box;
using hostile::fullBox;
using hostile::ispe;

// An H.265 sequence parameter set NAL unit for an 8-bit picture of that
// size, and an hvcC box of it.
std::string sps(uint64_t width, uint64_t height) { return hostile::hevcSps(width, height, 8); }
std::string hvcc(const std::string& nal) { return hostile::hvccOf(nal, 8); }

// An av1C box of an 8-bit AV1 sequence header of that size.
std::string av1c(uint64_t width, uint64_t height) {
  return box("av1C", std::string("\x81\0\0\0", 4) + hostile::av1SequenceHeader(width, height, 8));
}

std::string infe(uint16_t id, const std::string& type) {
  return fullBox("infe", 2, big(id, 2) + big(0, 2) + type + std::string(1, '\0'));
}

// A file of one coded image (item 1, with the given configuration box and
// 'ispe') and optionally a grid (item 2) of tiles copied from item 1's
// properties, whose description lies in idat.
struct FileRecipe {
  std::string configuration;
  uint64_t width = 64, height = 48;
  bool grid = false;
  uint64_t gridWidth = 64, gridHeight = 48;            // its 'ispe'
  uint64_t describedWidth = 64, describedHeight = 48;  // its description
  int tiles = 1;
};

std::string makeFile(const FileRecipe& r) {
  std::string infes = infe(1, r.configuration.substr(4, 4) == "hvcC" ? "hvc1" : "av01");
  std::string ipma = big(1, 2) + char(2) + char(1) + char(2);
  uint16_t items = 1;
  std::string iref, idat, iloc;
  if (r.grid) {
    for (int t = 0; t < r.tiles - 1; ++t) {
      infes += infe(uint16_t(10 + t), "hvc1");
      ipma += big(10 + t, 2) + char(2) + char(1) + char(2);
      ++items;
    }
    infes += infe(2, "grid");
    ipma += big(2, 2) + char(1) + char(3);
    ++items;
    std::string tiles = big(1, 2);
    for (int t = 0; t < r.tiles - 1; ++t) tiles += big(10 + t, 2);
    iref = fullBox("iref", 0, box("dimg", big(2, 2) + big(r.tiles, 2) + tiles));
    const std::string description = std::string("\0\0", 2) + char(0) + char(r.tiles - 1) +
                                    big(r.describedWidth, 2) + big(r.describedHeight, 2);
    idat = box("idat", description);
    // Version 1, 4-byte offsets and lengths, no base offset: the grid's
    // data in idat (construction method 1).
    iloc = fullBox("iloc", 1,
                   std::string("\x44\x00", 2) + big(1, 2) + big(2, 2) + big(1, 2) + big(0, 2) +
                       big(1, 2) + big(0, 4) + big(description.size(), 4));
  }
  const std::string ipco =
      box("ipco", r.configuration + ispe(r.width, r.height) + ispe(r.gridWidth, r.gridHeight));
  const std::string iprp = box("iprp", ipco + fullBox("ipma", 0, big(items, 4) + ipma));
  const std::string meta =
      fullBox("meta", 0, fullBox("iinf", 0, big(items, 2) + infes) + iprp + iref + iloc + idat);
  return box("ftyp", "heic" + big(0, 4) + "mif1heic") + meta;
}

std::string check(const std::string& file) {
  try {
    checkHeifClaims(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}

TEST(HeifClaimsTest, CodedPicturesAndGridsMayNotBeLargerThanTheirDeclaredSize) {
  struct Case {
    const char* name;
    FileRecipe recipe;
    const char* refusal;  // "" when the file passes
  };
  auto with = [](std::string configuration) {
    FileRecipe r;
    r.configuration = std::move(configuration);
    return r;
  };
  auto grid = [&](uint64_t describedWidth, uint64_t describedHeight, int tiles) {
    FileRecipe r = with(hvcc(sps(64, 48)));
    r.grid = true;
    r.describedWidth = describedWidth;
    r.describedHeight = describedHeight;
    r.tiles = tiles;
    return r;
  };
  // libheif gives a turned grid its turned size.
  FileRecipe turnedGrid = grid(64, 48, 2);
  turnedGrid.gridWidth = 48;
  turnedGrid.gridHeight = 64;
  const Case cases[] = {
      {"SPS of the declared size", with(hvcc(sps(64, 48))), ""},
      {"SPS one coding block larger", with(hvcc(sps(128, 112))), ""},
      {"SPS turned", with(hvcc(sps(48, 64))), ""},
      {"SPS wider", with(hvcc(sps(129, 48))), "coded picture of image 1 claims 129 x 48"},
      {"SPS of 30000 x 30000", with(hvcc(sps(30000, 30000))), "30000 x 30000"},
      {"AV1 of the declared size", with(av1c(64, 48)), ""},
      {"AV1 of 16000 x 16000", with(av1c(16000, 16000)), "16000 x 16000"},
      {"grid of its declared size", grid(64, 48, 1), ""},
      {"grid larger than declared", grid(20000, 20000, 1), "the grid of image 2"},
      {"grid with the tiles it needs", grid(64, 48, 2), ""},
      {"grid whose size is declared turned", turnedGrid, ""},
      {"grid with tiles enough for 100 pictures", grid(64, 48, 100), "tiles of grid image 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = check(makeFile(c.recipe));
    if (*c.refusal == '\0') {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
    }
  }
}

// A file of one AV1 image of 64 x 48 whose coded data in mdat holds the
// sequence header given, located by an iloc box of that version whose
// header gives extents an index of indexField bytes and whose extent holds
// indexBytes of them.
std::string fileWithLocatedData(int version, int indexField, int indexBytes,
                                const std::string& data) {
  const std::string ipco = box("ipco", av1c(64, 48) + ispe(64, 48));
  const std::string iprp =
      box("iprp", ipco + fullBox("ipma", 0, big(1, 4) + big(1, 2) + char(2) + char(1) + char(2)));
  const int idBytes = version < 2 ? 2 : 4;
  auto meta = [&](uint64_t offset) {
    const std::string iloc = fullBox(
        "iloc", version,
        std::string(1, '\x44') + char(indexField) + big(1, idBytes) + big(1, idBytes) +
            (version >= 1 ? big(0, 2) : "") /* construction method 0 */ + big(0, 2) + big(1, 2) +
            std::string(size_t(indexBytes), '\0') + big(offset, 4) + big(data.size(), 4));
    return fullBox("meta", 0, fullBox("iinf", 0, big(1, 2) + infe(1, "av01")) + iprp + iloc);
  };
  const std::string ftyp = box("ftyp", "avif" + big(0, 4) + "mif1avif");
  const uint64_t offset = ftyp.size() + meta(0).size() + 8;
  return ftyp + meta(offset) + box("mdat", data);
}

// The extent an iloc box gives is read both as libheif reads it and as the
// format defines it: a file whose index field libheif passes over must not
// hide its data from the check (libheif then decodes data the check would
// not have seen).
TEST(HeifClaimsTest, CodedDataIsFoundHoweverItsLocationIsWritten) {
  struct Case {
    const char* name;
    int version, indexField, indexBytes;
  };
  const Case cases[] = {
      {"version 0", 0, 0, 0},
      {"version 1 without index", 1, 0, 0},
      {"version 1, a 1-byte index field libheif passes over", 1, 1, 0},
      {"version 1, a 4-byte index field libheif passes over", 1, 4, 0},
      {"version 1, a 4-byte index as the format writes it", 1, 4, 4},
      {"version 2, a 4-byte index", 2, 4, 4},
      {"version 2, an 8-byte index", 2, 8, 8},
      {"version 2, a 2-byte index field libheif passes over", 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fits = hostile::av1SequenceHeader(64, 48, 8);
    EXPECT_EQ(check(fileWithLocatedData(c.version, c.indexField, c.indexBytes, fits)), "");
    const std::string huge = hostile::av1SequenceHeader(16384, 16384, 8);
    const std::string reason =
        check(fileWithLocatedData(c.version, c.indexField, c.indexBytes, huge));
    EXPECT_NE(reason.find("claims 16384 x 16384"), std::string::npos) << reason;
  }
}

// Whatever the bytes, the check ends, and either passes the file or
// refuses it as damaged or as listing more than a converter reads: cut
// anywhere, every byte changed. A cut leaves a box the check cannot
// follow, which it leaves to libheif, so no cut file is refused here; some
// changed bytes make a claim too large.
TEST(HeifClaimsTest, AnyBytesAreSafeInput) {
  FileRecipe r;
  r.configuration = hvcc(sps(64, 48));
  r.grid = true;
  r.tiles = 2;
  const std::string file = makeFile(r);
  ASSERT_EQ(check(file), "");
  auto passesOrIsDamaged = [](const std::string& reason) {
    return reason.empty() || reason.rfind("HEIF file is damaged: ", 0) == 0 ||
           reason.rfind("HEIF file lists ", 0) == 0;
  };
  for (size_t cut = 0; cut < file.size(); ++cut) {
    EXPECT_EQ(check(file.substr(0, cut)), "") << "cut after " << cut << " bytes";
  }
  int refused = 0;
  for (size_t at = 0; at < file.size(); ++at) {
    for (int value : {0x00, 0x01, 0x7F, 0xFF}) {
      std::string changed = file;
      changed[at] = char(value);
      const std::string reason = check(changed);
      EXPECT_TRUE(passesOrIsDamaged(reason)) << "byte " << at << " = " << value << ": " << reason;
      if (!reason.empty()) ++refused;
    }
  }
  EXPECT_GT(refused, 0) << "no changed byte reached the checks";
}

}  // namespace
}  // namespace kantero::convert
