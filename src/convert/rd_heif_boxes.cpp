// SPDX-License-Identifier: Apache-2.0
#include "convert/rd_heif_boxes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert/raster.h"

namespace kantero::convert {
namespace {

// Coded pictures are padded to whole coding blocks of at most 64 pixels.
constexpr uint64_t kBlockPadding = 64;

// A view of bytes whose reads never leave it: a read past the end gives 0
// and marks the view as overrun.
class Bytes {
 public:
  Bytes() = default;
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  bool has(uint64_t at, uint64_t length) const { return at <= size_ && length <= size_ - at; }
  uint64_t big(uint64_t at, int bytes) const {
    if (!has(at, uint64_t(bytes))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | data_[at + uint64_t(i)];
    return v;
  }
  Bytes sub(uint64_t at, uint64_t length) const {
    if (!has(at, length)) return {};
    return {data_ + at, size_t(length)};
  }
  // Everything from at on; empty when at lies beyond the end.
  Bytes from(uint64_t at) const { return at <= size_ ? sub(at, size_ - at) : Bytes(); }
  std::string type(uint64_t at) const {
    return has(at, 4) ? std::string(reinterpret_cast<const char*>(data_ + at), 4) : "";
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

struct Box {
  std::string type;
  Bytes body;  // behind the size and type fields
};

// The boxes one after the other in bytes; stops at the first that does not
// fit.
std::vector<Box> boxesIn(const Bytes& bytes) {
  std::vector<Box> boxes;
  uint64_t at = 0;
  while (bytes.has(at, 8) && boxes.size() < 100000) {
    uint64_t size = bytes.big(at, 4);
    uint64_t header = 8;
    if (size == 1) {
      size = bytes.big(at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = bytes.size() - at;
    }
    if (size < header || !bytes.has(at, size)) break;
    boxes.push_back({bytes.type(at + 4), bytes.sub(at + header, size - header)});
    at += size;
  }
  return boxes;
}

std::optional<Box> find(const std::vector<Box>& boxes, const char* type) {
  for (const Box& box : boxes) {
    if (box.type == type) return box;
  }
  return std::nullopt;
}

// Bits, most significant first, with the Exp-Golomb codes of H.265; the
// emulation prevention bytes of a NAL unit are taken out before.
class Bits {
 public:
  explicit Bits(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool overrun() const { return position_ > bytes_.size() * 8; }
  uint64_t read(int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
      const size_t byte = position_ / 8;
      const int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - position_ % 8)) & 1 : 0;
      ++position_;
      v = v << 1 | uint64_t(bit);
    }
    return v;
  }
  void skip(size_t count) { position_ += count; }
  uint64_t unsignedGolomb() {
    int zeros = 0;
    while (read(1) == 0) {
      if (++zeros > 32 || overrun()) return 0;
    }
    return (uint64_t{1} << zeros) - 1 + read(zeros);
  }
  // AV1's leb128 is byte-aligned; its uvlc is used only for a skipped field.
  uint64_t uvlc() {
    int zeros = 0;
    while (read(1) == 0) {
      if (++zeros >= 32 || overrun()) return 0;
    }
    return read(zeros);
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

std::vector<uint8_t> withoutEmulationPrevention(const Bytes& nal) {
  std::vector<uint8_t> out;
  int zeros = 0;
  for (size_t i = 0; i < nal.size(); ++i) {
    const uint8_t b = nal.data()[i];
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    out.push_back(b);
  }
  return out;
}

struct Size {
  uint64_t width = 0;
  uint64_t height = 0;
};

// What the coded data of an image claims: the largest picture of its
// sequence headers (H.265 sequence parameter sets, AV1 sequence headers;
// a decoder takes whichever comes last before a picture) and their sample
// depths, each header's own.
struct Coded {
  std::optional<Size> largest;
  std::vector<int> depths;
};

// A sequence header's picture size and luma depth (0 when not read).
struct Sequence {
  Size size;
  int depth = 0;
};

void take(Coded& coded, const std::optional<Sequence>& sequence) {
  if (!sequence) return;
  const Size& size = sequence->size;
  if (!coded.largest || size.width * size.height > coded.largest->width * coded.largest->height) {
    coded.largest = size;
  }
  if (sequence->depth != 0) coded.depths.push_back(sequence->depth);
}

// The picture size and luma depth of an H.265 sequence parameter set (a
// NAL unit with its two-byte header).
std::optional<Sequence> spsOf(const Bytes& nal) {
  Bits bits(withoutEmulationPrevention(nal));
  bits.skip(16);  // NAL unit header
  bits.skip(4);   // sps_video_parameter_set_id
  const int subLayers = int(bits.read(3));
  bits.skip(1);
  bits.skip(96);  // general profile, tier and level
  bool profilePresent[8] = {}, levelPresent[8] = {};
  for (int i = 0; i < subLayers; ++i) {
    profilePresent[i] = bits.read(1) != 0;
    levelPresent[i] = bits.read(1) != 0;
  }
  if (subLayers > 0) bits.skip(size_t(2 * (8 - subLayers)));
  for (int i = 0; i < subLayers; ++i) {
    if (profilePresent[i]) bits.skip(88);
    if (levelPresent[i]) bits.skip(8);
  }
  bits.unsignedGolomb();  // sps_seq_parameter_set_id
  if (bits.unsignedGolomb() == 3) bits.skip(1);
  Sequence sequence;
  sequence.size.width = bits.unsignedGolomb();
  sequence.size.height = bits.unsignedGolomb();
  if (bits.overrun()) return std::nullopt;
  if (bits.read(1) != 0) {  // conformance window
    for (int i = 0; i < 4; ++i) bits.unsignedGolomb();
  }
  const uint64_t depth = bits.unsignedGolomb() + 8;
  if (!bits.overrun() && depth <= 16) sequence.depth = int(depth);
  return sequence;
}

constexpr int kSpsNalType = 33;

// The sequence parameter sets in an hvcC box.
Coded hvccClaims(const Bytes& hvcc) {
  Coded coded;
  if (!hvcc.has(0, 23)) return coded;
  const uint64_t arrays = hvcc.big(22, 1);
  uint64_t at = 23;
  for (uint64_t a = 0; a < arrays && hvcc.has(at, 3); ++a) {
    const int type = int(hvcc.big(at, 1) & 0x3F);
    const uint64_t count = hvcc.big(at + 1, 2);
    at += 3;
    for (uint64_t n = 0; n < count && hvcc.has(at, 2); ++n) {
      const uint64_t length = hvcc.big(at, 2);
      if (type == kSpsNalType) take(coded, spsOf(hvcc.sub(at + 2, length)));
      at += 2 + length;
    }
  }
  return coded;
}

// The sequence parameter sets inside an HEVC item's data: NAL units each
// behind a length of lengthBytes (from the hvcC box).
Coded hevcDataClaims(const Bytes& data, int lengthBytes) {
  Coded coded;
  uint64_t at = 0;
  while (data.has(at, uint64_t(lengthBytes) + 2)) {
    const uint64_t length = data.big(at, lengthBytes);
    const uint64_t nal = at + uint64_t(lengthBytes);
    if (((data.big(nal, 1) >> 1) & 0x3F) == kSpsNalType) take(coded, spsOf(data.sub(nal, length)));
    at = nal + length;
  }
  return coded;
}

// The largest frame size and the sample depth of an AV1 sequence header
// OBU's payload.
std::optional<Sequence> av1SequenceOf(const Bytes& payload) {
  Bits bits(std::vector<uint8_t>(payload.data(), payload.data() + payload.size()));
  const int profile = int(bits.read(3));
  bits.skip(1);  // still_picture
  const bool reduced = bits.read(1) != 0;
  if (reduced) {
    bits.skip(5);
  } else {
    const bool timing = bits.read(1) != 0;
    bool decoderModel = false;
    int delayLength = 0;
    if (timing) {
      bits.skip(64);
      if (bits.read(1) != 0) bits.uvlc();  // num_ticks_per_picture_minus_1
      decoderModel = bits.read(1) != 0;
      if (decoderModel) {
        delayLength = int(bits.read(5)) + 1;
        bits.skip(32 + 5 + 5);
      }
    }
    const bool displayDelay = bits.read(1) != 0;
    const int points = int(bits.read(5)) + 1;
    for (int i = 0; i < points; ++i) {
      bits.skip(12);
      if (bits.read(5) > 7) bits.skip(1);
      if (decoderModel && bits.read(1) != 0) bits.skip(size_t(2 * delayLength + 1));
      if (displayDelay && bits.read(1) != 0) bits.skip(4);
    }
  }
  const int widthBits = int(bits.read(4)) + 1;
  const int heightBits = int(bits.read(4)) + 1;
  Sequence sequence;
  sequence.size.width = bits.read(widthBits) + 1;
  sequence.size.height = bits.read(heightBits) + 1;
  if (bits.overrun()) return std::nullopt;
  // What lies between the frame size and the colour configuration.
  if (!reduced && bits.read(1) != 0) bits.skip(4 + 3);  // frame id numbers
  bits.skip(3);  // 128x128 superblocks, filter intra, intra edge filter
  if (!reduced) {
    bits.skip(4);  // interintra, masked compound, warped motion, dual filter
    const bool orderHint = bits.read(1) != 0;
    if (orderHint) bits.skip(2);
    const bool chooseScreenContent = bits.read(1) != 0;
    const bool screenContent = chooseScreenContent || bits.read(1) != 0;
    if (screenContent && bits.read(1) == 0) bits.skip(1);  // integer motion vectors
    if (orderHint) bits.skip(3);
  }
  bits.skip(3);  // superres, cdef, restoration
  const bool highDepth = bits.read(1) != 0;
  const bool twelveBits = profile == 2 && highDepth && bits.read(1) != 0;
  if (!bits.overrun()) sequence.depth = twelveBits ? 12 : highDepth ? 10 : 8;
  return sequence;
}

constexpr int kSequenceHeaderObu = 1;

// Every AV1 sequence header among OBUs (those of an av1C box, or of an
// item's data). An OBU without a size field runs to the end.
Coded av1Claims(const Bytes& obus) {
  Coded coded;
  uint64_t at = 0;
  while (obus.has(at, 1)) {
    const uint64_t header = obus.big(at, 1);
    const int type = int(header >> 3 & 0xF);
    uint64_t next = at + 1 + ((header & 4) != 0 ? 1 : 0);
    uint64_t length = obus.size() - std::min<uint64_t>(next, obus.size());
    if ((header & 2) != 0) {
      length = 0;
      for (int i = 0; i < 8; ++i, ++next) {
        if (!obus.has(next, 1)) return coded;
        const uint64_t byte = obus.big(next, 1);
        length |= (byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
          ++next;
          break;
        }
      }
    }
    if (type == kSequenceHeaderObu) take(coded, av1SequenceOf(obus.sub(next, length)));
    if ((header & 2) == 0 || length > obus.size() - std::min<uint64_t>(next, obus.size())) break;
    at = next + length;
  }
  return coded;
}

struct Item {
  std::string type;              // from iinf: hvc1, av01, grid, ...
  std::optional<Size> declared;  // ispe
  Coded configured;              // the sequence headers of hvcC or av1C
  int configuredDepth = 0;       // the luma depth hvcC or av1C gives (0: none)
  int nalLengthBytes = 4;        // hvcC: the size of each NAL unit's length
  Bytes data;                    // its first extent, when it could be found
  Bytes otherData;               // that extent as the format reads it, where libheif differs
  std::vector<uint32_t> tiles;   // dimg references of a grid
};

void readItemTypes(const Box& iinf, std::map<uint32_t, Item>& items) {
  const Bytes& b = iinf.body;
  const int version = int(b.big(0, 1));
  const uint64_t start = version == 0 ? 6 : 8;
  for (const Box& infe : boxesIn(b.from(start))) {
    if (infe.type != "infe") continue;
    const int v = int(infe.body.big(0, 1));
    if (v < 2) continue;
    const uint32_t id = uint32_t(infe.body.big(4, v == 2 ? 2 : 4));
    items[id].type = infe.body.type(v == 2 ? 8 : 10);
  }
}

void readProperties(const Box& iprp, std::map<uint32_t, Item>& items) {
  const std::vector<Box> parts = boxesIn(iprp.body);
  const std::optional<Box> ipco = find(parts, "ipco");
  const std::optional<Box> ipma = find(parts, "ipma");
  if (!ipco || !ipma) return;
  const std::vector<Box> properties = boxesIn(ipco->body);
  const Bytes& b = ipma->body;
  const int version = int(b.big(0, 1));
  const bool wide = (b.big(3, 1) & 1) != 0;
  const uint64_t entries = b.big(4, 4);
  uint64_t at = 8;
  for (uint64_t e = 0; e < entries && b.has(at, 1); ++e) {
    const uint32_t id = uint32_t(b.big(at, version < 1 ? 2 : 4));
    at += version < 1 ? 2 : 4;
    const uint64_t count = b.big(at, 1);
    at += 1;
    for (uint64_t a = 0; a < count; ++a) {
      const uint64_t index = wide ? b.big(at, 2) & 0x7FFF : b.big(at, 1) & 0x7F;
      at += wide ? 2 : 1;
      if (index == 0 || index > properties.size()) continue;
      const Box& property = properties[index - 1];
      Item& item = items[id];
      if (property.type == "ispe") {
        item.declared = Size{property.body.big(4, 4), property.body.big(8, 4)};
      } else if (property.type == "hvcC") {
        item.configured = hvccClaims(property.body);
        if (property.body.has(21, 1)) item.nalLengthBytes = int(property.body.big(21, 1) & 3) + 1;
        if (property.body.has(17, 1)) item.configuredDepth = int(property.body.big(17, 1) & 7) + 8;
      } else if (property.type == "av1C") {
        item.configured = av1Claims(property.body.from(4));
        if (property.body.has(2, 1)) {
          const uint64_t flags = property.body.big(2, 1);
          item.configuredDepth = (flags & 0x40) == 0 ? 8 : (flags & 0x20) != 0 ? 12 : 10;
        }
      }
    }
  }
}

// The first extent of every item, read with extents whose index takes
// indexBytes, into the item's field.
void readExtents(const Bytes& b, const Bytes& file, const std::optional<Box>& idat,
                 uint64_t indexBytes, Bytes Item::*field, std::map<uint32_t, Item>& items) {
  const int version = int(b.big(0, 1));
  const int offsetSize = int(b.big(4, 1) >> 4), lengthSize = int(b.big(4, 1) & 0xF);
  const int baseSize = int(b.big(5, 1) >> 4);
  uint64_t at = 6;
  const uint64_t count = b.big(at, version < 2 ? 2 : 4);
  at += version < 2 ? 2 : 4;
  for (uint64_t i = 0; i < count && b.has(at, 1); ++i) {
    const uint32_t id = uint32_t(b.big(at, version < 2 ? 2 : 4));
    at += version < 2 ? 2 : 4;
    int method = 0;
    if (version >= 1) {
      method = int(b.big(at, 2) & 0xF);
      at += 2;
    }
    at += 2;  // data_reference_index
    const uint64_t base = b.big(at, baseSize);
    at += uint64_t(baseSize);
    const uint64_t extents = b.big(at, 2);
    at += 2;
    for (uint64_t x = 0; x < extents && b.has(at, 1); ++x) {
      at += indexBytes;
      const uint64_t offset = b.big(at, offsetSize);
      at += uint64_t(offsetSize);
      const uint64_t length = b.big(at, lengthSize);
      at += uint64_t(lengthSize);
      if (x != 0 || items.count(id) == 0) continue;
      if (method > 1 || (method == 1 && !idat)) continue;
      // Data in the idat box is found from where its body starts; libheif
      // reads on past the box's end as into the rest of the file, and so
      // does this.
      const uint64_t origin = method == 1 ? uint64_t(idat->body.data() - file.data()) : 0;
      const Bytes& source = file;
      const uint64_t start = origin + base + offset;
      const uint64_t available = start < source.size() ? source.size() - start : 0;
      items[id].*field = source.sub(start, length == 0 ? available : std::min(length, available));
    }
  }
}

void readLocations(const Box& iloc, const Bytes& file, const std::optional<Box>& idat,
                   std::map<uint32_t, Item>& items) {
  const Bytes& b = iloc.body;
  const int version = int(b.big(0, 1));
  // The format gives each extent an index of 4 or 8 bytes where the header
  // says so, in versions 1 and 2; Debian's libheif reads one in version 2
  // only, and for any other size none. The data is taken as libheif takes
  // it, and also as the format defines it where that differs, so that the
  // bytes the decoder is handed are checked whichever reading it follows.
  const uint64_t indexField = version >= 1 ? b.big(5, 1) & 0xF : 0;
  const uint64_t formatIndex = indexField == 4 || indexField == 8 ? indexField : 0;
  const uint64_t libheifIndex = version == 2 ? formatIndex : 0;
  readExtents(b, file, idat, libheifIndex, &Item::data, items);
  if (formatIndex != libheifIndex) readExtents(b, file, idat, formatIndex, &Item::otherData, items);
}

void readTiles(const Box& iref, std::map<uint32_t, Item>& items) {
  const Bytes& b = iref.body;
  const int idBytes = b.big(0, 1) == 0 ? 2 : 4;
  for (const Box& reference : boxesIn(b.from(4))) {
    if (reference.type != "dimg") continue;
    const Bytes& r = reference.body;
    const uint32_t from = uint32_t(r.big(0, idBytes));
    const uint64_t count = r.big(uint64_t(idBytes), 2);
    for (uint64_t i = 0; i < count && r.has(uint64_t(idBytes) + 2 + i * idBytes, idBytes); ++i) {
      items[from].tiles.push_back(uint32_t(r.big(uint64_t(idBytes) + 2 + i * idBytes, idBytes)));
    }
  }
}

[[noreturn]] void refuse(const char* what, uint32_t id, const Size& claimed, const Size& declared) {
  char text[200];
  std::snprintf(text, sizeof text,
                "HEIF file is damaged: %s of image %u claims %llu x %llu pixels, its header %llu "
                "x %llu",
                what, unsigned(id), static_cast<unsigned long long>(claimed.width),
                static_cast<unsigned long long>(claimed.height),
                static_cast<unsigned long long>(declared.width),
                static_cast<unsigned long long>(declared.height));
  throw ConvertError(text);
}

// Larger than declared in either direction, the declared size taken either
// way round (libheif gives a turned grid the turned size).
bool exceeds(const Size& claimed, const Size& declared, uint64_t slack) {
  auto beyond = [&](uint64_t width, uint64_t height) {
    return claimed.width > width + slack || claimed.height > height + slack;
  };
  return beyond(declared.width, declared.height) && beyond(declared.height, declared.width);
}

// The coded data's sequence headers against the item's declared size and
// its configuration's depth.
void checkCoded(uint32_t id, const Item& item, const Coded& coded, const Size& declared) {
  if (coded.largest && exceeds(*coded.largest, declared, kBlockPadding)) {
    refuse("the coded picture", id, *coded.largest, declared);
  }
  if (item.configuredDepth == 0) return;
  for (int depth : coded.depths) {
    if (depth == item.configuredDepth) continue;
    char text[200];
    std::snprintf(text, sizeof text,
                  "HEIF file is damaged: the coded picture of image %u has %d-bit samples, its "
                  "header (%s) says %d bits",
                  unsigned(id), depth, item.type == "av01" ? "av1C" : "hvcC", item.configuredDepth);
    throw ConvertError(text);
  }
}

void checkGrid(uint32_t id, const Item& item, const std::map<uint32_t, Item>& items,
               const Size& declared, uint64_t fileSize) {
  // version, flags, rows - 1, columns - 1, then the output size in 16 or
  // 32 bits.
  const Bytes& grid = item.data;
  if (!grid.has(0, 8)) return;
  const int fieldBytes = (grid.big(1, 1) & 1) != 0 ? 4 : 2;
  const uint64_t rows = grid.big(2, 1) + 1, columns = grid.big(3, 1) + 1;
  const Size output{grid.big(4, fieldBytes), grid.big(4 + uint64_t(fieldBytes), fieldBytes)};
  if (exceeds(output, declared, 0)) refuse("the grid", id, output, declared);
  // libheif decodes a tile once for every time the grid names it, and each
  // decoding starts a decoder: the count is bounded by the file's size,
  // since the tiles of a real picture each take some of it.
  const uint64_t decodes = item.tiles.size();
  const uint64_t allowed =
      std::max<uint64_t>(kMinHeifTileDecodes, fileSize / kFileBytesPerHeifTile);
  if (decodes > allowed) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "HEIF grid image %u names %llu tiles to decode, more than the %llu a file of "
                  "%llu bytes may hold",
                  unsigned(id), static_cast<unsigned long long>(decodes),
                  static_cast<unsigned long long>(allowed),
                  static_cast<unsigned long long>(fileSize));
    throw ConvertError(text);
  }
  // The tiles, all of one size, laid rows x columns, cover the grid's
  // picture; what they leave uncovered would be a hole.
  const auto first = item.tiles.empty() ? items.end() : items.find(item.tiles.front());
  if (first == items.end() || !first->second.declared) return;
  const Size& tile = *first->second.declared;
  if (output.width > columns * tile.width || output.height > rows * tile.height) {
    char text[240];
    std::snprintf(text, sizeof text,
                  "HEIF file is damaged: the grid of image %u is %llu x %llu pixels, larger "
                  "than its %llu x %llu tiles of %llu x %llu pixels cover",
                  unsigned(id), static_cast<unsigned long long>(output.width),
                  static_cast<unsigned long long>(output.height),
                  static_cast<unsigned long long>(columns), static_cast<unsigned long long>(rows),
                  static_cast<unsigned long long>(tile.width),
                  static_cast<unsigned long long>(tile.height));
    throw ConvertError(text);
  }
  // The tiles cover the picture once: together no more than the picture
  // grown by one tile in each direction.
  Size largestTile;
  uint64_t tileArea = 0;
  for (uint32_t t : item.tiles) {
    auto it = items.find(t);
    if (it == items.end() || !it->second.declared) continue;
    const Size& size = *it->second.declared;
    largestTile.width = std::max(largestTile.width, size.width);
    largestTile.height = std::max(largestTile.height, size.height);
    tileArea += size.width * size.height;
  }
  const uint64_t covered =
      (declared.width + largestTile.width) * (declared.height + largestTile.height);
  if (tileArea > covered) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "HEIF file is damaged: the %zu tiles of grid image %u cover far more than "
                  "its picture",
                  item.tiles.size(), unsigned(id));
    throw ConvertError(text);
  }
}

void checkItem(uint32_t id, const Item& item, const std::map<uint32_t, Item>& items,
               uint64_t fileSize) {
  if (!item.declared) return;
  const Size& declared = *item.declared;
  checkCoded(id, item, item.configured, declared);
  for (const Bytes* data : {&item.data, &item.otherData}) {
    if (item.type == "hvc1")
      checkCoded(id, item, hevcDataClaims(*data, item.nalLengthBytes), declared);
    if (item.type == "av01") checkCoded(id, item, av1Claims(*data), declared);
  }
  if (item.type == "grid") checkGrid(id, item, items, declared, fileSize);
}

// libheif's parsing of the boxes that list items, their properties and
// references takes time that grows faster than their number: so many of
// any are refused before it starts. The counts are the boxes' own entry
// counts and the boxes actually there, whichever is larger.
void checkCounts(const std::vector<Box>& parts) {
  uint64_t largest = 0;
  const char* what = "";
  auto note = [&](uint64_t count, const char* name) {
    if (count > largest) {
      largest = count;
      what = name;
    }
  };
  if (auto iinf = find(parts, "iinf")) {
    const Bytes& b = iinf->body;
    const bool wide = b.big(0, 1) != 0;
    note(b.big(4, wide ? 4 : 2), "items");
    note(boxesIn(b.from(wide ? 8 : 6)).size(), "items");
  }
  if (auto iloc = find(parts, "iloc")) {
    const Bytes& b = iloc->body;
    note(b.big(6, b.big(0, 1) < 2 ? 2 : 4), "item locations");
  }
  if (auto iprp = find(parts, "iprp")) {
    const std::vector<Box> inside = boxesIn(iprp->body);
    if (auto ipco = find(inside, "ipco")) note(boxesIn(ipco->body).size(), "item properties");
    if (auto ipma = find(inside, "ipma")) note(ipma->body.big(4, 4), "items with properties");
  }
  if (auto iref = find(parts, "iref")) {
    const Bytes& b = iref->body;
    const uint64_t idBytes = b.big(0, 1) == 0 ? 2 : 4;
    uint64_t references = 0;
    for (const Box& reference : boxesIn(b.from(4))) {
      references += reference.body.big(idBytes, 2);
    }
    note(references, "item references");
  }
  if (largest <= uint64_t(kMaxHeifItems)) return;
  char text[160];
  std::snprintf(text, sizeof text, "HEIF file lists %llu %s, more than the %lld a converter reads",
                static_cast<unsigned long long>(largest), what,
                static_cast<long long>(kMaxHeifItems));
  throw ConvertError(text);
}

}  // namespace

void checkHeifClaims(const uint8_t* data, size_t size) {
  const Bytes file(data, size);
  const std::optional<Box> meta = find(boxesIn(file), "meta");
  if (!meta) return;
  const std::vector<Box> parts = boxesIn(meta->body.from(4));
  checkCounts(parts);
  std::map<uint32_t, Item> items;
  if (auto iinf = find(parts, "iinf")) readItemTypes(*iinf, items);
  if (auto iprp = find(parts, "iprp")) readProperties(*iprp, items);
  if (auto iloc = find(parts, "iloc")) readLocations(*iloc, file, find(parts, "idat"), items);
  if (auto iref = find(parts, "iref")) readTiles(*iref, items);
  for (const auto& [id, item] : items) checkItem(id, item, items, size);
}

}  // namespace kantero::convert
