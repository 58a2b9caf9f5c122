// SPDX-License-Identifier: Apache-2.0
// The PNG reader, on libpng 1.6: every colour type and bit depth, Adam7
// interlacing, transparency over white paper, the eXIf orientation.
//
// What reaches the sink, by colour type:
//   grey (1 to 16 bits)        grey; 1, 2 and 4 bits scaled to 0..255
//   palette (1 to 8 bits)      indices and the palette; a tRNS chunk's
//                              alphas are laid on white in the palette
//   grey + alpha, or grey      grey, laid on white
//     with a tRNS grey value
//   RGB, RGB + alpha, or RGB   RGB, laid on white
//     with a tRNS colour
// 16-bit samples keep their high byte. Colour values are used as stored:
// gAMA, cHRM, sRGB and iCCP change nothing.
//
// A non-interlaced picture goes to the sink row by row as it is inflated;
// an interlaced one arrives in seven passes that each touch every part of
// the picture, so the seven reduced pictures of its passes are kept in a
// ScratchSpace (in memory when small, else on disk) and every row of the
// picture is put together from them after the last pass.
//
// Text, colour profiles and suggested palettes (tEXt, zTXt, iTXt, iCCP,
// sPLT) change nothing in the picture and are dropped unread: libpng would
// inflate a compressed text a thousand times its size and keep it. Any
// other chunk libpng does not know is dropped as well, except that an
// unknown critical chunk is refused.
//
// An animated PNG (acTL) is not an animation to libpng: its default image,
// the IDAT data, is what every non-animating viewer shows and what is
// converted; a warning says how many frames of the animation are left out,
// counted from the frame chunks (fcTL) in the file rather than taken from
// what its acTL chunk claims.
//
// A palette picture whose pixels use indices beyond its palette shows them
// black, after one warning.
//
// libpng reports failures through its error callback, which jumps back here
// (setjmp/longjmp; no C++ exception may cross the C library) and becomes a
// ConvertError. Damage to the picture data (a CRC error in IDAT, corrupt
// deflate data, a file cut before the last row) refuses the file, also
// where libpng would only call it a benign error; libpng's warnings about
// other chunks (a bad ancillary chunk) go to warn() in this reader's words,
// and so does any trouble after the last row outside the image data (a
// damaged text chunk, a missing IEND), which loses nothing. libpng's notes
// to the program's developer are not shown.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "convert/exif.h"
#include "convert/over_white.h"
#include "convert/raster.h"
#include "convert/scratch_space.h"
#include "convert/stdio_picture.h"

namespace kantero::convert {
namespace {

// At most this many of libpng's warnings are shown; a damaged file can
// raise one per chunk.
constexpr int kMaxWarningsShown = 10;

constexpr png_uint_32 kChunkIdat = 0x49444154;  // "IDAT"

// The most libpng may allocate for one chunk it reads (an eXIf block, an
// unknown chunk handed to onUnknownChunk); a larger chunk is skipped with a
// warning.
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;

constexpr char kEndedInsidePicture[] = "file ends inside the picture data";

// How the rows libpng gives become the rows the sink takes.
enum class RowKind : uint8_t {
  kAsIs,       // grey, indices or RGB
  kGreyAlpha,  // two bytes a pixel, laid on white into grey
  kRgbAlpha,   // four bytes a pixel, laid on white into RGB
};

// The first six passes of an interlaced picture, each a reduced picture of
// pixelBytes a pixel, kept one after the other in a ScratchSpace: they make
// the even rows. The seventh and last pass is every odd row whole, which is
// handed on as it arrives, so that half the picture never needs keeping.
class Passes {
 public:
  Passes(png_uint_32 width, png_uint_32 height, size_t pixelBytes)
      : width_(width), height_(height), pixelBytes_(pixelBytes) {
    uint64_t at = 0;
    for (int pass = 0; pass < kKeptPasses; ++pass) {
      start_[pass] = at;
      at += uint64_t(columns(pass)) * PNG_PASS_ROWS(height, pass) * pixelBytes;
    }
    space_ = std::make_unique<ScratchSpace>(at);
    row_.reset(new uint8_t[size_t(width) * pixelBytes]);
  }
  png_uint_32 columns(int pass) const { return PNG_PASS_COLS(width_, pass); }
  png_uint_32 rows(int pass) const { return columns(pass) == 0 ? 0 : PNG_PASS_ROWS(height_, pass); }
  // Pass row r as libpng gave it.
  void put(int pass, png_uint_32 r, const uint8_t* row) {
    const size_t bytes = size_t(columns(pass)) * pixelBytes_;
    space_->write(start_[pass] + uint64_t(r) * bytes, row, bytes);
  }
  static constexpr int kKeptPasses = 6;
  // Even row y of the picture, from the passes that hold a part of it (a
  // pass as wide as the picture is read straight into place).
  void assemble(png_uint_32 y, uint8_t* into) {
    for (int pass = 0; pass < kKeptPasses; ++pass) {
      if (rows(pass) == 0 || !PNG_ROW_IN_INTERLACE_PASS(y, pass)) continue;
      const png_uint_32 r = (y - PNG_PASS_START_ROW(pass)) >> PNG_PASS_ROW_SHIFT(pass);
      const size_t bytes = size_t(columns(pass)) * pixelBytes_;
      if (columns(pass) == width_) {
        space_->read(start_[pass] + uint64_t(r) * bytes, into, bytes);
        continue;
      }
      space_->read(start_[pass] + uint64_t(r) * bytes, row_.get(), bytes);
      switch (pixelBytes_) {
        case 1: scatter<1>(pass, into); break;
        case 2: scatter<2>(pass, into); break;
        case 3: scatter<3>(pass, into); break;
        default: scatter<4>(pass, into); break;
      }
    }
  }

 private:
  // The pass row in row_ to its columns of the picture's row.
  template <size_t kBytes>
  void scatter(int pass, uint8_t* into) const {
    const size_t first = PNG_PASS_START_COL(pass), step = size_t{1} << PNG_PASS_COL_SHIFT(pass);
    const uint8_t* from = row_.get();
    uint8_t* to = into + first * kBytes;
    for (png_uint_32 i = columns(pass); i > 0; --i, from += kBytes, to += step * kBytes) {
      std::memcpy(to, from, kBytes);
    }
  }

  png_uint_32 width_, height_;
  size_t pixelBytes_;
  uint64_t start_[kKeptPasses] = {};
  std::unique_ptr<ScratchSpace> space_;
  std::unique_ptr<uint8_t[]> row_;
};

struct Decoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  StdioPicture file;
  // The file's size (-1 when it has none, as a pipe), how far it has been
  // read, and where the next chunk starts: a chunk that claims more bytes
  // than the file has left is cut off, and is treated as such before libpng
  // allocates (and clears) a buffer of the size it claims.
  int64_t fileSize = -1;
  int64_t offset = 8;
  int64_t nextChunk = 8;
  char message[256] = {};
  int warningsShown = 0;
  // Every row has gone to the sink; what is still read is the rest of the
  // file behind the picture.
  bool pictureComplete = false;
  // The read callback found the end of the file.
  bool endOfFile = false;
  // Set where this reader itself stops libpng, with its own reason; other
  // failures are libpng's findings about the file.
  const char* ownReason = nullptr;
  // The chunks before the image data have been read.
  bool imageDataReached = false;
  // From the animation chunks: whether the file has an acTL chunk before
  // the image data and the number of frames it claims, the frame chunks
  // (fcTL) found in the whole file, and whether the default image is the
  // first frame (an fcTL before the image data).
  bool animated = false;
  uint32_t claimedFrames = 0;
  uint32_t frameChunks = 0;
  bool defaultImageIsFrame = false;
  // A palette picture: the entries its palette has, and whether a pixel
  // beyond them has been warned about.
  int paletteEntries = 256;
  bool beyondPaletteWarned = false;
  // One row as libpng gives it (a pass row of an interlaced picture), one
  // row as the sink takes it, and an interlaced picture's passes.
  std::unique_ptr<uint8_t[]> rows;
  std::unique_ptr<uint8_t[]> shown;
  std::unique_ptr<Passes> passes;

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

Decoder& decoderOf(png_structp png) { return *static_cast<Decoder*>(png_get_error_ptr(png)); }

void showWarning(Decoder& decoder, const char* text) {
  if (decoder.warningsShown < kMaxWarningsShown) {
    warn(text);
  } else if (decoder.warningsShown == kMaxWarningsShown) {
    warn("further PNG warnings not shown");
  }
  ++decoder.warningsShown;
}

[[noreturn]] void onError(png_structp png, png_const_charp text) {
  Decoder& decoder = decoderOf(png);
  if (decoder.endOfFile) {
    std::snprintf(decoder.message, sizeof decoder.message, "%s", kEndedInsidePicture);
  } else if (decoder.ownReason != nullptr) {
    std::snprintf(decoder.message, sizeof decoder.message, "%s", decoder.ownReason);
  } else if (std::strstr(text, "memory") != nullptr) {
    std::snprintf(decoder.message, sizeof decoder.message,
                  "not enough memory to decode this PNG picture");
  } else {
    std::snprintf(decoder.message, sizeof decoder.message, "PNG file is damaged (libpng: %s)",
                  text);
  }
  png_longjmp(png, 1);
}

// A chunk warning of libpng's starts with the chunk's name ("gAMA:
// invalid"); a note to the program's developer ("... please call
// png_set_...") does not concern the file.
bool namesChunk(const char* text) {
  for (int i = 0; i < 4; ++i) {
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
  }
  return text[4] == ':' && text[5] == ' ';
}

bool speaksToDeveloper(const char* text) {
  return std::strstr(text, "png_") != nullptr || std::strstr(text, "please call") != nullptr ||
         std::strstr(text, "Application") != nullptr;
}

// Image data that only holds more than the picture loses nothing.
bool onlyExtraData(const char* text) {
  return std::strstr(text, "Extra compressed data") != nullptr ||
         std::strstr(text, "Too much image data") != nullptr ||
         std::strstr(text, "Too many IDATs") != nullptr;
}

// libpng's warnings and benign errors. One about the image data itself (a
// checksum or deflate error libpng lets pass) refuses the file as an error
// would: the rows were made from damaged data.
void onWarning(png_structp png, png_const_charp text) {
  Decoder& decoder = decoderOf(png);
  if (png_get_io_chunk_type(png) == kChunkIdat && !onlyExtraData(text)) {
    std::snprintf(decoder.message, sizeof decoder.message, "PNG file is damaged (libpng: %s)",
                  text);
    png_longjmp(png, 1);
  }
  char shown[320];
  if (namesChunk(text)) {
    std::snprintf(shown, sizeof shown, "PNG chunk %.4s is damaged and left out (libpng: %s)", text,
                  text + 6);
  } else if (onlyExtraData(text)) {
    std::snprintf(shown, sizeof shown,
                  "PNG image data holds more than the picture; the rest is left out");
  } else if (speaksToDeveloper(text)) {
    return;
  } else {
    std::snprintf(shown, sizeof shown, "PNG file: %s", text);
  }
  showWarning(decoder, shown);
}

[[noreturn]] void stop(Decoder& decoder, const char* reason) {
  decoder.ownReason = reason;
  png_error(decoder.png, reason);
}

// libpng reads every chunk header (length and type) in one read of 8
// bytes, so a read of at least 8 bytes where a chunk starts holds the
// next chunk's length.
void readBytes(png_structp png, png_bytep data, size_t length) {
  Decoder& decoder = *static_cast<Decoder*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, decoder.file.get()) != length) {
    if (std::ferror(decoder.file.get())) stop(decoder, "cannot read the file");
    decoder.endOfFile = true;
    png_error(png, kEndedInsidePicture);
  }
  const int64_t start = decoder.offset;
  decoder.offset += int64_t(length);
  if (start != decoder.nextChunk || decoder.fileSize < 0) return;
  if (length < 8) {
    decoder.fileSize = -1;  // out of step with the chunks: no more checks
    return;
  }
  const int64_t chunkEnd = start + 12 + int64_t(readBig32(data));
  if (chunkEnd > decoder.fileSize) {
    decoder.endOfFile = true;
    png_error(png, kEndedInsidePicture);
  }
  decoder.nextChunk = chunkEnd;
}

// Called for the chunks libpng does not know or is told to drop; only the
// animation chunks matter. Returns 1 for a chunk taken care of, which
// libpng then drops, and 0 for an unknown critical chunk, which libpng
// refuses. (An ancillary chunk left to libpng would be kept in memory.)
int onUnknownChunk(png_structp png, png_unknown_chunkp chunk) {
  Decoder& decoder = *static_cast<Decoder*>(png_get_user_chunk_ptr(png));
  const char* name = reinterpret_cast<const char*>(chunk->name);
  if (std::memcmp(name, "acTL", 4) == 0) {
    if (!decoder.imageDataReached && chunk->size >= 8) {
      decoder.animated = true;
      decoder.claimedFrames = readBig32(chunk->data);
    }
  } else if (std::memcmp(name, "fcTL", 4) == 0) {
    ++decoder.frameChunks;
    if (!decoder.imageDataReached) decoder.defaultImageIsFrame = true;
  }
  const bool critical = (name[0] & 0x20) == 0;
  return critical ? 0 : 1;
}

// After the file has been read: the frames left out, counted from the
// frame chunks the file holds, and what its acTL chunk claims when that is
// not so.
void warnAboutAnimation(const Decoder& decoder) {
  if (!decoder.animated) return;
  const uint32_t leftOut =
      decoder.frameChunks - (decoder.defaultImageIsFrame && decoder.frameChunks > 0 ? 1 : 0);
  char text[200];
  if (leftOut > 0) {
    std::snprintf(text, sizeof text,
                  "animated PNG: its default image is converted, %u animation frame%s left out",
                  unsigned(leftOut), leftOut == 1 ? " is" : "s are");
    warn(text);
  }
  if (decoder.claimedFrames != decoder.frameChunks) {
    std::snprintf(text, sizeof text,
                  "animated PNG: its acTL chunk claims %u frames, the file holds %u",
                  unsigned(decoder.claimedFrames), unsigned(decoder.frameChunks));
    warn(text);
  }
}

// Pixels of a palette picture beyond its palette: one warning.
void checkIndices(Decoder& decoder, const uint8_t* row, size_t width) {
  if (decoder.beyondPaletteWarned || decoder.paletteEntries >= 256) return;
  if (*std::max_element(row, row + width) < decoder.paletteEntries) return;
  decoder.beyondPaletteWarned = true;
  char text[160];
  std::snprintf(text, sizeof text,
                "palette picture uses indices beyond its palette of %d colours; they print black",
                decoder.paletteEntries);
  warn(text);
}

// The orientation of an eXIf chunk read before the image data; 1 without one.
int orientationOf(Decoder& decoder) {
  png_uint_32 size = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(decoder.png, decoder.info, &size, &exif) == 0 || exif == nullptr) return 1;
  return orientationOfExifBlock(exif, size);
}

// The palette, with the alphas of a tRNS chunk laid on white.
void takePalette(Decoder& decoder, RasterInfo& info) {
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(decoder.png, decoder.info, &palette, &count) == 0) {
    stop(decoder, "palette picture without a palette (PLTE chunk)");
  }
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  if (png_get_valid(decoder.png, decoder.info, PNG_INFO_tRNS) != 0) {
    png_get_tRNS(decoder.png, decoder.info, &alphas, &alphaCount, nullptr);
  }
  decoder.paletteEntries = std::min(count, 256);
  for (int i = 0; i < count && i < 256; ++i) {
    const unsigned alpha = i < alphaCount ? alphas[i] : 255;
    info.palette[3 * i] = overWhite(palette[i].red, alpha);
    info.palette[3 * i + 1] = overWhite(palette[i].green, alpha);
    info.palette[3 * i + 2] = overWhite(palette[i].blue, alpha);
  }
}

// Everything that calls into libpng. Returns false when libpng failed (the
// reason is in decoder.message). No object with a destructor lives in this
// frame, so the longjmp back to it skips nothing.
bool decode(Decoder& decoder, RasterSink& sink) {
  png_structp png = decoder.png;
  png_infop info = decoder.info;
  if (setjmp(png_jmpbuf(png))) {
    if (!decoder.pictureComplete) return false;
    // Behind the last row only the end of the image data itself can still
    // hold damage that matters: a CRC or checksum error there means the rows
    // were decoded from corrupt data. A file that simply ends, or damage in
    // a later chunk, loses nothing.
    if (!decoder.endOfFile && png_get_io_chunk_type(png) == kChunkIdat) return false;
    showWarning(decoder,
                decoder.endOfFile ? "file ends before the PNG end chunk" : decoder.message);
    warnAboutAnimation(decoder);
    sink.end();
    return true;
  }

  png_set_read_fn(png, &decoder, readBytes);
  png_set_sig_bytes(png, 8);
  // The picture's size is checked here, with clearer reasons than libpng's.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_benign_errors(png, 1);
  png_set_read_user_chunk_fn(png, &decoder, onUnknownChunk);
  static const png_byte kAnimationChunks[] = {'a', 'c', 'T', 'L', 0, 'f', 'c', 'T', 'L', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kAnimationChunks, 2);
  static const png_byte kDroppedChunks[] = {'t', 'E', 'X', 't', 0,   'z', 'T', 'X', 't',
                                            0,   'i', 'T', 'X', 't', 0,   'i', 'C', 'C',
                                            'P', 0,   's', 'P', 'L', 'T', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kDroppedChunks, 5);
  png_read_info(png, info);
  decoder.imageDataReached = true;

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  checkPictureSize(width, height);
  if (width > kMaxPictureWidth) {
    std::snprintf(decoder.message, sizeof decoder.message, "picture is wider than %lld pixels",
                  static_cast<long long>(kMaxPictureWidth));
    return false;
  }
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;

  RasterInfo raster;
  raster.width = int32_t(width);
  raster.height = int32_t(height);
  raster.orientation = orientationOf(decoder);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    raster.format = PixelFormat::kIndexed;
    takePalette(decoder, raster);
    if (bitDepth < 8) png_set_packing(png);
    if (decoder.paletteEntries >= (1 << bitDepth)) decoder.paletteEntries = 256;
  } else {
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Compared with the stored samples, before the 16 bits become 8.
    if (transparentColour) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    raster.format =
        (colourType & PNG_COLOR_MASK_COLOR) != 0 ? PixelFormat::kRgb : PixelFormat::kGrey;
  }
  png_read_update_info(png, info);

  const int channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  RowKind kind = RowKind::kAsIs;
  if (raster.format == PixelFormat::kGrey && channels == 2) kind = RowKind::kGreyAlpha;
  if (raster.format == PixelFormat::kRgb && channels == 4) kind = RowKind::kRgbAlpha;
  const int expectedChannels = kind == RowKind::kGreyAlpha  ? 2
                               : kind == RowKind::kRgbAlpha ? 4
                                                            : bytesPerPixel(raster.format);
  if (channels != expectedChannels || png_get_bit_depth(png, info) != 8 ||
      rowBytes != size_t(width) * size_t(channels)) {
    stop(decoder, "PNG layout not understood after its transformations");
  }

  // The sink may refuse the picture before its buffers are made.
  sink.begin(raster);
  const size_t shownBytes = size_t(width) * size_t(bytesPerPixel(raster.format));
  // Not zeroed: libpng writes every pixel before it is read.
  decoder.rows.reset(new uint8_t[rowBytes]);
  if (kind != RowKind::kAsIs) decoder.shown.reset(new uint8_t[shownBytes]);

  auto give = [&](uint8_t* row) {
    switch (kind) {
      case RowKind::kAsIs:
        if (raster.format == PixelFormat::kIndexed) checkIndices(decoder, row, width);
        sink.row(row);
        return;
      case RowKind::kGreyAlpha: greyAlphaOverWhite(row, decoder.shown.get(), width); break;
      case RowKind::kRgbAlpha: rgbaOverWhite(row, decoder.shown.get(), width, false); break;
    }
    sink.row(decoder.shown.get());
  };

  if (!interlaced) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, decoder.rows.get(), nullptr);
      give(decoder.rows.get());
    }
  } else {
    // Without libpng's interlace handling each row read is the next row of
    // the next pass that has pixels, as narrow as the pass.
    decoder.passes = std::make_unique<Passes>(width, height, size_t(channels));
    Passes& passes = *decoder.passes;
    for (int pass = 0; pass < Passes::kKeptPasses; ++pass) {
      for (png_uint_32 r = 0; r < passes.rows(pass); ++r) {
        png_read_row(png, decoder.rows.get(), nullptr);
        passes.put(pass, r, decoder.rows.get());
      }
    }
    // The last pass's rows r are the odd rows 2r + 1, each behind the even
    // row before it.
    png_uint_32 y = 0;
    for (png_uint_32 r = 0; r < passes.rows(6); ++r, y += 2) {
      passes.assemble(y, decoder.rows.get());
      give(decoder.rows.get());
      png_read_row(png, decoder.rows.get(), nullptr);
      give(decoder.rows.get());
    }
    if (y < height) {
      passes.assemble(y, decoder.rows.get());
      give(decoder.rows.get());
    }
  }
  decoder.pictureComplete = true;
  decoder.rows.reset();
  decoder.passes.reset();
  png_read_end(png, info);
  warnAboutAnimation(decoder);
  sink.end();
  return true;
}

}  // namespace

void readPng(const char* path, RasterSink& sink) {
  Decoder decoder;
  decoder.file = openStdioPicture(path);
  struct stat st {};
  if (fstat(fileno(decoder.file.get()), &st) == 0 && S_ISREG(st.st_mode)) {
    decoder.fileSize = st.st_size;
  }
  png_byte signature[8] = {};
  const size_t got = std::fread(signature, 1, sizeof signature, decoder.file.get());
  if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    if (std::ferror(decoder.file.get())) throw ConvertError("cannot read the file");
    throw ConvertError("not a PNG file");
  }
  decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, onError, onWarning);
  if (decoder.png == nullptr) throw ConvertError("not enough memory to start the PNG decoder");
  decoder.info = png_create_info_struct(decoder.png);
  if (decoder.info == nullptr) throw ConvertError("not enough memory to start the PNG decoder");
  if (!decode(decoder, sink)) throw ConvertError(decoder.message);
}

}  // namespace kantero::convert
