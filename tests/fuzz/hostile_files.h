// SPDX-License-Identifier: Apache-2.0
// Small hostile picture files for the converters' bounds: each is made here,
// byte by byte or with the format's own encoder, and claims far more than
// it holds (a huge picture in a few bytes, text that inflates a thousand
// times, a grid that names one tile two thousand times) or contradicts
// itself (a coded picture deeper than its header, a frame of another size
// than its header). Every converter must refuse each one with a reason or
// convert it, in a few seconds and a few hundred megabytes.
//
// The files serve the bounds test (tests/convert/converter_bounds_test.cpp,
// which runs each converter under prlimit), the measurements of
// tests/fuzz/measure-hostile, and the fuzz targets' seeds
// (tests/fuzz/make-seeds), through make_hostile_files.
#pragma once

#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kantero::hostile {

struct HostileFile {
  std::string name;     // file name, its extension the format's
  std::string program;  // the converter that reads it
  std::string bytes;
  // Refused, with this in the reason; or (nullptr) converted to a whole KNP
  // picture of width x height (0: not checked).
  const char* refusal = nullptr;
  int width = 0;
  int height = 0;
  // Part of standard error after a conversion ("" for anything).
  const char* warning = "";
};

// ---------------------------------------------------------------------------
// Bytes

inline std::string big(uint64_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += char(v >> (8 * i) & 0xFF);
  return s;
}
inline std::string little(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i) & 0xFF);
  return s;
}

// Bits written most significant first (H.265, AV1) or least significant
// first (WebP lossless).
class BitWriter {
 public:
  explicit BitWriter(bool lsbFirst = false) : lsbFirst_(lsbFirst) {}
  void put(uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
      const int shift = lsbFirst_ ? i : count - 1 - i;
      bits_.push_back(shift < 64 && (value >> shift & 1) != 0);
    }
  }
  // An unsigned Exp-Golomb code (H.265 ue(v)).
  void golomb(uint64_t value) {
    const uint64_t coded = value + 1;
    int length = 0;
    while ((coded >> length) > 1) ++length;
    put(0, length);
    put(coded, length + 1);
  }
  std::string bytes() const {
    std::string out((bits_.size() + 7) / 8, '\0');
    for (size_t i = 0; i < bits_.size(); ++i) {
      if (!bits_[i]) continue;
      const int bit = lsbFirst_ ? int(i % 8) : 7 - int(i % 8);
      out[i / 8] = char(out[i / 8] | (1 << bit));
    }
    return out;
  }

 private:
  bool lsbFirst_;
  std::vector<bool> bits_;
};

// ---------------------------------------------------------------------------
// PNG

inline std::string pngChunk(const std::string& type, const std::string& body) {
  const std::string typed = type + body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
  return big(body.size(), 4) + typed + big(crc, 4);
}

inline std::string zlibOf(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9) != Z_OK) {
    throw std::runtime_error("zlib cannot compress");
  }
  out.resize(size);
  return out;
}

inline std::string pngHeader(uint32_t width, uint32_t height, int bitDepth, int colourType) {
  return pngChunk("IHDR", big(width, 4) + big(height, 4) + char(bitDepth) + char(colourType) +
                              std::string(3, '\0'));
}
inline const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A grey 8-bit picture of 1 x 1 pixel behind the given chunks.
inline std::string onePixelPng(const std::string& before, const std::string& after = "") {
  return kPngSignature + pngHeader(1, 1, 8, 0) + before +
         pngChunk("IDAT", zlibOf(std::string("\0\x80", 2))) + after + pngChunk("IEND", "");
}

// An EXIF block (TIFF structure, big-endian) holding only the orientation.
inline std::string exifOrientation(int orientation) {
  return std::string("MM\0*\0\0\0\x08", 8) + big(1, 2) + big(0x0112, 2) + big(3, 2) + big(1, 4) +
         big(unsigned(orientation), 2) + big(0, 2) + big(0, 4);
}

// A flat picture written by libpng, row by row (the rows are never held
// whole): grey or RGB, 8 bits, plain or Adam7, with an eXIf chunk when
// orientation is not 1.
inline std::string flatPngByLibpng(uint32_t width, uint32_t height, bool colour, bool interlaced,
                                   int orientation = 1) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(size_t(width) * (colour ? 3 : 1), 0x9C);
  std::string exif = exifOrientation(orientation);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng cannot write the picture");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
      },
      nullptr);
  png_set_compression_level(png, 9);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, width, height, 8, colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (orientation != 1) {
    png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
  }
  png_write_info(png, info);
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A palette picture of 64 x 64 pixels with a palette of two colours whose
// indices run through 0..255: most of them name no colour.
inline std::string paletteBeyondPng() {
  std::string rows;
  for (int y = 0; y < 64; ++y) {
    rows += '\0';
    for (int x = 0; x < 64; ++x) rows += char((x * 4 + y) & 0xFF);
  }
  return kPngSignature + pngHeader(64, 64, 8, 3) + pngChunk("PLTE", "\x10\x20\x30\xF0\xE0\xD0") +
         pngChunk("IDAT", zlibOf(rows)) + pngChunk("IEND", "");
}

// Text chunks that each inflate to two megabytes (below libpng's own cap of
// a chunk): count of them in zTXt, count in compressed iTXt.
inline std::string textChunksPng(int count) {
  const std::string text = zlibOf(std::string(2'000'000, 'a'));
  std::string chunks;
  for (int i = 0; i < count; ++i) {
    chunks += pngChunk("zTXt", "Comment" + std::string(2, '\0') + text);
    chunks += pngChunk("iTXt", "Comment" + std::string("\0\1\0\0\0", 5) + text);
  }
  return onePixelPng(chunks);
}

// ---------------------------------------------------------------------------
// WebP

inline std::string riffChunk(const std::string& name, const std::string& body) {
  std::string chunk = name + little(body.size(), 4) + body;
  if (body.size() % 2 != 0) chunk += '\0';
  return chunk;
}
inline std::string riffFile(const std::string& chunks) {
  return "RIFF" + little(4 + chunks.size(), 4) + "WEBP" + chunks;
}

constexpr uint8_t kWebpAlphaFlag = 0x10, kWebpExifFlag = 0x08, kWebpAnimationFlag = 0x02;

inline std::string vp8x(uint8_t flags, uint32_t width, uint32_t height) {
  return riffChunk("VP8X", std::string(1, char(flags)) + std::string(3, '\0') +
                               little(width - 1, 3) + little(height - 1, 3));
}

// A lossless picture of one colour: every prefix code holds one symbol, so
// that no pixel takes a bit (the whole VP8L chunk is a few bytes for any
// size).
inline std::string flatVp8l(uint32_t width, uint32_t height, bool alpha) {
  BitWriter w(true);
  w.put(0x2F, 8);
  w.put(width - 1, 14);
  w.put(height - 1, 14);
  w.put(alpha ? 1 : 0, 1);
  w.put(0, 3);  // version
  w.put(0, 1);  // no transform
  w.put(0, 1);  // no colour cache
  w.put(0, 1);  // one group of prefix codes
  // Green, red, blue, alpha and distance: one symbol each, in 8 bits.
  for (unsigned symbol : {0x9Cu, 0x9Cu, 0x9Cu, alpha ? 0x80u : 0xFFu, 0u}) {
    w.put(1, 1);  // simple code
    w.put(0, 1);  // one symbol
    w.put(1, 1);  // of 8 bits
    w.put(symbol, 8);
  }
  return riffChunk("VP8L", w.bytes());
}

inline std::string anmf(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                        const std::string& data) {
  return riffChunk("ANMF", little(x / 2, 3) + little(y / 2, 3) + little(width - 1, 3) +
                               little(height - 1, 3) + little(100, 3) + std::string(1, '\0') +
                               data);
}
inline std::string anim() { return riffChunk("ANIM", std::string(4, '\xFF') + little(0, 2)); }

// A flat lossy picture with alpha, encoded by libwebp as fast as it goes.
inline std::string flatLossyAlphaWebp(int width, int height) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    throw std::runtime_error("libwebp cannot start");
  }
  config.method = 0;
  config.quality = 50;
  config.segments = 1;
  config.partition_limit = 100;
  picture.width = width;
  picture.height = height;
  picture.use_argb = 1;
  if (!WebPPictureAlloc(&picture)) throw std::runtime_error("libwebp: no memory");
  for (int y = 0; y < height; ++y) {
    uint32_t* row = picture.argb + size_t(y) * size_t(picture.argb_stride);
    std::fill(row, row + width, 0x80A0B0C0u);
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  std::string out(reinterpret_cast<char*>(writer.mem), writer.size);
  WebPMemoryWriterClear(&writer);
  if (!encoded) throw std::runtime_error("libwebp cannot encode the picture");
  return out;
}

// ---------------------------------------------------------------------------
// HEIF

inline std::string box(const std::string& type, const std::string& body) {
  return big(8 + body.size(), 4) + type + body;
}
inline std::string fullBox(const std::string& type, int version, const std::string& body,
                           uint32_t flags = 0) {
  return box(type, char(version) + big(flags, 3) + body);
}
inline std::string ispe(uint64_t width, uint64_t height) {
  return fullBox("ispe", 0, big(width, 4) + big(height, 4));
}

// An item of a HEIF file as heifFile puts it together.
struct HeifItem {
  uint32_t id = 1;
  std::string type;                     // hvc1, av01, grid, Exif, ...
  std::vector<std::string> properties;  // whole boxes, shared when equal
  std::string data;                     // in mdat, or in idat when inIdat
  bool inIdat = false;
  std::vector<uint32_t> tiles;  // dimg references of a grid
  bool hidden = false;          // not an image of its own (a tile)
};

// A whole file: ftyp, meta (hdlr, pitm, iloc, iinf, iref, iprp) and the
// data of every item in idat or mdat, as libheif reads them.
inline std::string heifFile(const std::string& brand, const std::vector<HeifItem>& items,
                            uint32_t primary) {
  std::vector<std::string> properties;
  std::map<std::string, size_t> propertyIndex;
  std::string infes, ipma, iref, idat, mdat;
  std::vector<std::pair<size_t, size_t>> places;  // offset in idat or mdat, length
  for (const HeifItem& item : items) {
    infes += fullBox("infe", 2, big(item.id, 2) + big(0, 2) + item.type + std::string(1, '\0'),
                     item.hidden ? 1 : 0);
    std::string associations;
    for (const std::string& p : item.properties) {
      auto [at, added] = propertyIndex.emplace(p, properties.size() + 1);
      if (added) properties.push_back(p);
      associations += big(at->second, 2);
    }
    if (!item.properties.empty()) {
      ipma += big(item.id, 2) + char(item.properties.size()) + associations;
    }
    std::string& store = item.inIdat ? idat : mdat;
    places.emplace_back(store.size(), item.data.size());
    store += item.data;
    if (!item.tiles.empty()) {
      std::string to;
      for (uint32_t t : item.tiles) to += big(t, 2);
      iref += box("dimg", big(item.id, 2) + big(item.tiles.size(), 2) + to);
    }
  }
  size_t associated = 0;
  for (const HeifItem& item : items) associated += item.properties.empty() ? 0 : 1;
  std::string ipco;
  for (const std::string& p : properties) ipco += p;
  // 16-bit property indices (flags bit 0).
  const std::string iprp =
      box("iprp", box("ipco", ipco) + fullBox("ipma", 0, big(associated, 4) + ipma, 1));
  const std::string ftyp = box("ftyp", brand + big(0, 4) + "mif1" + brand);
  auto makeMeta = [&](size_t mdatStart) {
    std::string iloc = std::string("\x44\x00", 2) + big(items.size(), 2);
    for (size_t i = 0; i < items.size(); ++i) {
      const bool inIdat = items[i].inIdat;
      iloc += big(items[i].id, 2) + big(inIdat ? 1 : 0, 2) + big(0, 2) + big(1, 2) +
              big(places[i].first + (inIdat ? 0 : mdatStart), 4) + big(places[i].second, 4);
    }
    return fullBox("meta", 0,
                   fullBox("hdlr", 0, big(0, 4) + "pict" + std::string(12, '\0') + '\0') +
                       fullBox("pitm", 0, big(primary, 2)) + fullBox("iloc", 1, iloc) +
                       fullBox("iinf", 0, big(items.size(), 2) + infes) +
                       (iref.empty() ? "" : fullBox("iref", 0, iref)) + iprp +
                       (idat.empty() ? "" : box("idat", idat)));
  };
  const size_t mdatStart = ftyp.size() + makeMeta(0).size() + 8;
  return ftyp + makeMeta(mdatStart) + box("mdat", mdat);
}

// The boxes one after the other in bytes, as (type, body) pairs.
inline std::vector<std::pair<std::string, std::string>> boxesOf(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> boxes;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const size_t size = size_t(uint8_t(bytes[at])) << 24 | size_t(uint8_t(bytes[at + 1])) << 16 |
                        size_t(uint8_t(bytes[at + 2])) << 8 | size_t(uint8_t(bytes[at + 3]));
    if (size < 8 || at + size > bytes.size()) break;
    boxes.emplace_back(bytes.substr(at + 4, 4), bytes.substr(at + 8, size - 8));
    at += size;
  }
  return boxes;
}
inline std::string bodyOf(const std::string& bytes, const std::string& type) {
  for (const auto& [t, body] : boxesOf(bytes)) {
    if (t == type) return body;
  }
  throw std::runtime_error("no " + type + " box");
}

// A picture coded by libheif's own encoder (x265 for HEVC, libaom for AV1):
// its configuration box (hvcC or av1C, whole) and its coded data.
struct CodedPicture {
  std::string configuration;
  std::string data;
};

inline CodedPicture encodeWithLibheif(heif_compression_format format, int width, int height) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  heif_context_get_encoder_for_format(context, format, &encoder);
  if (encoder == nullptr) throw std::runtime_error("libheif has no encoder for the format");
  heif_encoder_set_lossy_quality(encoder, 50);
  heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &image);
  for (heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
    const int w = channel == heif_channel_Y ? width : (width + 1) / 2;
    const int h = channel == heif_channel_Y ? height : (height + 1) / 2;
    heif_image_add_plane(image, channel, w, h, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, channel, &stride);
    for (int y = 0; y < h; ++y) std::memset(plane + size_t(y) * size_t(stride), 0x70, size_t(w));
  }
  heif_image_handle* handle = nullptr;
  heif_error error = heif_context_encode_image(context, image, encoder, nullptr, &handle);
  std::string file;
  if (error.code == heif_error_Ok) {
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* into) {
                         static_cast<std::string*>(into)->append(static_cast<const char*>(data),
                                                                 size);
                         return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    error = heif_context_write(context, &writer, &file);
  }
  heif_image_handle_release(handle);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  if (error.code != heif_error_Ok) throw std::runtime_error(error.message);
  // One image: its data is the whole of mdat, its configuration the
  // hvcC or av1C box of ipco.
  CodedPicture coded;
  coded.data = bodyOf(file, "mdat");
  const std::string meta = bodyOf(file, "meta").substr(4);
  const std::string ipco = bodyOf(bodyOf(meta, "iprp"), "ipco");
  for (const auto& [type, body] : boxesOf(ipco)) {
    if (type == "hvcC" || type == "av1C") coded.configuration = box(type, body);
  }
  return coded;
}

// An AV1 sequence header OBU: a reduced still-picture header of that size
// and depth (8, 10 or 12 bits).
inline std::string av1SequenceHeader(uint64_t width, uint64_t height, int depth) {
  BitWriter w;
  const int profile = depth == 12 ? 2 : 0;
  w.put(profile, 3);
  w.put(1, 1);  // still_picture
  w.put(1, 1);  // reduced_still_picture_header
  w.put(31, 5);
  w.put(15, 4);
  w.put(15, 4);
  w.put(width - 1, 16);
  w.put(height - 1, 16);
  w.put(0, 3);  // 64x64 superblocks, no filter intra, no intra edge filter
  w.put(0, 3);  // no superres, cdef or restoration
  w.put(depth > 8 ? 1 : 0, 1);
  if (profile == 2 && depth > 8) w.put(depth == 12 ? 1 : 0, 1);
  w.put(0, 1);  // not monochrome
  w.put(0, 1);  // no colour description
  w.put(0, 1);  // studio range
  w.put(0, 2);  // chroma sample position (4:2:0 in profile 0)
  w.put(0, 1);  // separate_uv_delta_q
  w.put(0, 1);  // film_grain_params_present
  w.put(1, 1);  // trailing one bit
  const std::string payload = w.bytes();
  return std::string(1, char(1 << 3 | 2)) + char(payload.size()) + payload;
}

// An H.265 sequence parameter set NAL unit of that size and luma depth.
inline std::string hevcSps(uint64_t width, uint64_t height, int depth) {
  BitWriter w;
  w.put(0x4201, 16);  // NAL unit header: type 33
  w.put(0, 4);        // sps_video_parameter_set_id
  w.put(0, 3);        // no sub-layers
  w.put(1, 1);
  w.put(0, 96);  // profile, tier and level
  w.golomb(0);   // sps_seq_parameter_set_id
  w.golomb(1);   // 4:2:0
  w.golomb(width);
  w.golomb(height);
  w.put(0, 1);  // no conformance window
  w.golomb(uint64_t(depth - 8));
  w.golomb(uint64_t(depth - 8));
  w.put(1, 8);
  return w.bytes();
}

inline std::string hvccOf(const std::string& sps, int depth) {
  std::string body(23, '\0');
  body[0] = 1;
  body[16] = char(0xFC | 1);  // 4:2:0
  body[17] = char(0xF8 | (depth - 8));
  body[18] = char(0xF8 | (depth - 8));
  body[21] = char(0x0F | 3);  // 4-byte NAL lengths
  body[22] = 1;               // one array
  return box("hvcC", body + char(33) + big(1, 2) + big(sps.size(), 2) + sps);
}

// AV1 data with another OBU put behind its first sequence header, where a
// decoder takes it as the header of the frames that follow.
inline std::string withObuAfterSequenceHeader(const std::string& data, const std::string& obu) {
  size_t at = 0;
  while (at < data.size()) {
    const uint8_t header = uint8_t(data[at]);
    size_t next = at + 1 + ((header & 4) != 0 ? 1 : 0);
    uint64_t length = 0;
    for (int i = 0; i < 8 && next < data.size(); ++i) {
      const uint8_t byte = uint8_t(data[next++]);
      length |= uint64_t(byte & 0x7F) << (7 * i);
      if ((byte & 0x80) == 0) break;
    }
    next += length;
    if ((header >> 3 & 0xF) == 1) return data.substr(0, next) + obu + data.substr(next);
    at = next;
  }
  throw std::runtime_error("AV1 data without a sequence header");
}

// The grid description of a grid item (in idat): rows x columns of tiles,
// the output of width x height pixels.
inline std::string gridDescription(int rows, int columns, uint32_t width, uint32_t height) {
  const bool wide = width > 0xFFFF || height > 0xFFFF;
  return std::string(1, '\0') + char(wide ? 1 : 0) + char(rows - 1) + char(columns - 1) +
         big(width, wide ? 4 : 2) + big(height, wide ? 4 : 2);
}

// A grid picture of rows x columns references to tiles: distinct tiles, or
// (distinctTiles false) the same tile every time.
inline std::string gridFile(const std::string& brand, const CodedPicture& tile,
                            const char* tileType, int tileSize, int rows, int columns,
                            uint32_t width, uint32_t height, bool distinctTiles) {
  std::vector<HeifItem> items;
  HeifItem grid;
  grid.id = 1;
  grid.type = "grid";
  grid.properties = {ispe(width, height)};
  grid.data = gridDescription(rows, columns, width, height);
  grid.inIdat = true;
  const int tileItems = distinctTiles ? rows * columns : 1;
  for (int t = 0; t < tileItems; ++t) {
    HeifItem item;
    item.id = uint32_t(2 + t);
    item.type = tileType;
    item.hidden = true;
    item.properties = {tile.configuration, ispe(uint32_t(tileSize), uint32_t(tileSize))};
    item.data = tile.data;
    items.push_back(item);
  }
  for (int c = 0; c < rows * columns; ++c) grid.tiles.push_back(uint32_t(2 + c % tileItems));
  items.insert(items.begin(), grid);
  return heifFile(brand, items, 1);
}

// A coded image of 64 x 64 pixels and, besides it, count items of no
// picture (as metadata items are), each with a location.
inline std::string manyItemsFile(const CodedPicture& picture, int count) {
  std::vector<HeifItem> items;
  HeifItem primary;
  primary.type = "hvc1";
  primary.properties = {picture.configuration, ispe(64, 64)};
  primary.data = picture.data;
  items.push_back(primary);
  for (int i = 0; i < count; ++i) {
    HeifItem item;
    item.id = uint32_t(2 + i);
    item.type = "mime";
    item.data = "x";
    items.push_back(item);
  }
  return heifFile("heic", items, 1);
}

inline std::string singleImageFile(const std::string& brand, const char* type,
                                   const std::string& configuration, const std::string& data,
                                   uint32_t width, uint32_t height) {
  HeifItem item;
  item.type = type;
  item.properties = {configuration, ispe(width, height)};
  item.data = data;
  return heifFile(brand, {item}, 1);
}

// ---------------------------------------------------------------------------
// BMP and GIF

// A BMP of 8-bit RLE data that ends at once (end of bitmap): 64 bytes for
// any size, every pixel left undefined.
inline std::string rleBmp(int32_t width, int32_t height) {
  const std::string palette("\0\0\0\0\xFF\xFF\xFF\0", 8);
  const std::string data("\0\1", 2);
  const uint32_t offset = 14 + 40 + 8;
  const std::string info = little(40, 4) + little(uint32_t(width), 4) +
                           little(uint32_t(height), 4) + little(1, 2) + little(8, 2) +
                           little(1, 4) + little(2, 4) + little(2835, 4) + little(2835, 4) +
                           little(2, 4) + little(0, 4);
  return "BM" + little(offset + 2, 4) + little(0, 4) + little(offset, 4) + info + palette + data;
}

// A GIF of one white pixel shown frames times.
inline std::string onePixelAnimation(int frames) {
  std::string bytes = "GIF89a" + little(1, 2) + little(1, 2);
  bytes += std::string("\x80\0\0", 3) + std::string("\xFF\xFF\xFF\0\0\0", 6);
  // An image descriptor at 0, 0 of 1 x 1, then LZW code size 2 and one block
  // of the codes clear, 0, end.
  std::string frame(1, ',');
  frame += little(0, 2) + little(0, 2) + little(1, 2) + little(1, 2);
  frame += std::string("\0\2\2\x44\x01\0", 6);
  for (int i = 0; i < frames; ++i) bytes += frame;
  return bytes + ";";
}

// ---------------------------------------------------------------------------
// The table

// Every hostile file, made now (a few seconds: some are written by the
// formats' encoders). large: also the pictures of 16384 x 16384 pixels and
// more, which take a few hundred megabytes to make and convert.
inline std::vector<HostileFile> hostileFiles(bool large = true) {
  std::vector<HostileFile> files;
  auto add = [&](HostileFile f) { files.push_back(std::move(f)); };
  constexpr const char* kPng = "PNG_ZUNO.EXE";
  constexpr const char* kWebp = "WEBP_ZUNO.EXE";
  constexpr const char* kHeif = "HEIF_ZUNO.EXE";

  // PNG
  add({"png-text-chunks.png", kPng, textChunksPng(64), nullptr, 1, 1});
  add({"png-palette-beyond.png", kPng, paletteBeyondPng(), nullptr, 64, 64,
       "indices beyond its palette of 2 colours"});
  add({"png-apng-claims-frames.png", kPng,
       onePixelPng(pngChunk("acTL", big(1'000'000, 4) + big(0, 4))), nullptr, 1, 1,
       "claims 1000000 frames"});
  if (large) {
    add({"png-flat-16384-grey.png", kPng, flatPngByLibpng(16384, 16384, false, false), nullptr,
         16384, 16384});
    add({"png-flat-16384-rgb.png", kPng, flatPngByLibpng(16384, 16384, true, false), nullptr, 16384,
         16384});
    add({"png-interlaced-16384-grey.png", kPng, flatPngByLibpng(16384, 16384, false, true), nullptr,
         16384, 16384});
    add({"png-interlaced-16384-rgb.png", kPng, flatPngByLibpng(16384, 16384, true, true), nullptr,
         16384, 16384});
    add({"png-orientation-6-16384.png", kPng, flatPngByLibpng(16384, 12000, false, false, 6),
         nullptr, 12000, 16384});
    add({"png-flat-1000000x400.png", kPng, flatPngByLibpng(1'000'000, 400, false, false), nullptr,
         24391, 10, "reduced"});
  }

  // WebP
  // libwebp decodes a lossless picture into a copy of it, four bytes a
  // pixel, and so flat a one whole at once.
  add({"webp-lossless-flat-16383.webp", kWebp, riffFile(flatVp8l(16383, 16383, false)),
       "needs about 1023 MB for libwebp's own copy"});
  add({"webp-lossless-flat-alpha-16383.webp", kWebp,
       riffFile(vp8x(kWebpAlphaFlag, 16383, 16383) + flatVp8l(16383, 16383, true)),
       "needs about 1023 MB for libwebp's own copy"});
  // Its copy within the budget, its rows decoded in three bands.
  add({"webp-lossless-flat-7000.webp", kWebp, riffFile(flatVp8l(7000, 7000, false)), nullptr, 7000,
       7000});
  add({"webp-animated-orientation-6.webp", kWebp,
       riffFile(vp8x(kWebpAnimationFlag | kWebpExifFlag, 16383, 12000) + anim() +
                anmf(0, 0, 1, 1, flatVp8l(1, 1, false)) + riffChunk("EXIF", exifOrientation(6))),
       nullptr, 12000, 16383});
  {
    const std::string exif = riffChunk("EXIF", exifOrientation(6));
    const std::string whole = riffFile(vp8x(kWebpExifFlag, 4, 4) + flatVp8l(4, 4, false) + exif);
    add({"webp-cut-inside-exif.webp", kWebp, whole.substr(0, whole.size() - exif.size() / 2),
         "ends inside its EXIF chunk"});
  }
  add({"webp-exif-flag-without-chunk.webp", kWebp,
       riffFile(vp8x(kWebpExifFlag, 4, 4) + flatVp8l(4, 4, false)), "holds no EXIF chunk"});
  add({"webp-frame-size-contradicts-header.webp", kWebp,
       riffFile(vp8x(kWebpAnimationFlag, 16, 16) + anim() +
                anmf(0, 0, 8, 8, flatVp8l(4, 4, false)) + anmf(0, 0, 8, 8, flatVp8l(4, 4, false))),
       "its frame header (ANMF) gives 8 x 8"});
  if (large) {
    add({"webp-lossy-alpha-flat-8192.webp", kWebp, flatLossyAlphaWebp(8192, 8192), nullptr, 8192,
         8192});
    add({"webp-lossy-alpha-flat-16383.webp", kWebp, flatLossyAlphaWebp(16383, 16383),
         "needs about"});
  }

  // HEIF
  const CodedPicture hevc = encodeWithLibheif(heif_compression_HEVC, 64, 64);
  const CodedPicture av1 = encodeWithLibheif(heif_compression_AV1, 64, 64);
  add({"avif-second-sequence-header.avif", kHeif,
       singleImageFile("avif", "av01", av1.configuration,
                       withObuAfterSequenceHeader(av1.data, av1SequenceHeader(16384, 16384, 8)), 64,
                       64),
       "claims 16384 x 16384"});
  add({"avif-av1c-8-bits-stream-12.avif", kHeif,
       singleImageFile("avif", "av01", av1.configuration,
                       withObuAfterSequenceHeader(av1.data, av1SequenceHeader(64, 64, 12)), 64, 64),
       "12-bit samples"});
  add({"heic-hvcc-8-bits-sps-12.heic", kHeif,
       singleImageFile("heic", "hvc1", hvccOf(hevcSps(64, 64, 12), 8), hevc.data, 64, 64),
       "12-bit samples"});
  add({"heic-many-items.heic", kHeif, manyItemsFile(hevc, 19000), "items"});
  add({"heic-4000-items.heic", kHeif, manyItemsFile(hevc, 4000), nullptr, 64, 64});
  add({"avif-grid-one-tile-1936-times.avif", kHeif,
       gridFile("avif", av1, "av01", 64, 44, 44, 44 * 64, 44 * 64, false), "tiles"});
  add({"avif-grid-one-tile-256-times.avif", kHeif,
       gridFile("avif", av1, "av01", 64, 16, 16, 16 * 64, 16 * 64, false), nullptr, 1024, 1024});
  add({"heic-grid-larger-than-its-tiles.heic", kHeif,
       gridFile("heic", hevc, "hvc1", 64, 2, 2, 256, 256, true), "larger than its 2 x 2 tiles"});
  add({"heic-grid-of-its-tiles.heic", kHeif,
       gridFile("heic", hevc, "hvc1", 64, 2, 2, 120, 100, true), nullptr, 120, 100});

  // The older formats: a small header of a huge picture.
  add({"bmp-rle-400000x1000.bmp", "BMP_ZUNO.EXE", rleBmp(400'000, 1000), nullptr, 23530, 59,
       "reduced by 17"});
  add({"gif-60000-frames.gif", "GIF_ZUNO.EXE", onePixelAnimation(60'000), nullptr, 1, 1,
       "60000 frames"});
  return files;
}

}  // namespace kantero::hostile
