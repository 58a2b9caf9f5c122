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
// the picture, so it is collected whole (at most four bytes a pixel) and
// handed on after the last pass.
//
// An animated PNG (acTL) is not an animation to libpng: its default image,
// the IDAT data, is what every non-animating viewer shows and what is
// converted; a warning says how many frames of the animation are left out.
//
// libpng reports failures through its error callback, which jumps back here
// (setjmp/longjmp; no C++ exception may cross the C library) and becomes a
// ConvertError. Damage to the picture data (a CRC error in IDAT, corrupt
// deflate data, a file cut before the last row) refuses the file; libpng's
// warnings and benign errors (a bad ancillary chunk) go to warn(), and so
// does any trouble after the last row outside the image data (a damaged
// text chunk, a missing IEND), which loses nothing.
#include <png.h>
#include <sys/stat.h>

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
#include "convert/stdio_picture.h"

namespace kantero::convert {
namespace {

// At most this many of libpng's warnings are shown; a damaged file can
// raise one per chunk.
constexpr int kMaxWarningsShown = 10;

constexpr png_uint_32 kChunkIdat = 0x49444154;  // "IDAT"

constexpr char kEndedInsidePicture[] = "file ends inside the picture data";

// How the rows libpng gives become the rows the sink takes.
enum class RowKind : uint8_t {
  kAsIs,       // grey, indices or RGB
  kGreyAlpha,  // two bytes a pixel, laid on white into grey
  kRgbAlpha,   // four bytes a pixel, laid on white into RGB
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
  // From the animation chunks before the image data: the number of frames
  // (0 for a still picture), and whether the default image is the first.
  uint32_t animationFrames = 0;
  bool defaultImageIsFrame = false;
  // The rows as libpng gives them (the whole picture when interlaced), and
  // one row as the sink takes it.
  std::unique_ptr<uint8_t[]> rows;
  std::unique_ptr<uint8_t[]> shown;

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
  } else {
    std::snprintf(decoder.message, sizeof decoder.message, "PNG file is damaged (libpng: %s)",
                  text);
  }
  png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp text) { showWarning(decoderOf(png), text); }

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

// Called for the chunks libpng does not know; only the animation chunks
// before the image data matter. Returns 1 for a chunk taken care of, 0 to
// leave it to libpng (which skips an unknown ancillary chunk and refuses an
// unknown critical one).
int onUnknownChunk(png_structp png, png_unknown_chunkp chunk) {
  Decoder& decoder = *static_cast<Decoder*>(png_get_user_chunk_ptr(png));
  const char* name = reinterpret_cast<const char*>(chunk->name);
  if (std::memcmp(name, "acTL", 4) == 0) {
    if (!decoder.imageDataReached && chunk->size >= 8) {
      decoder.animationFrames = readBig32(chunk->data);
    }
    return 1;
  }
  if (std::memcmp(name, "fcTL", 4) == 0) {
    if (!decoder.imageDataReached) decoder.defaultImageIsFrame = true;
    return 1;
  }
  return 0;
}

void warnAboutAnimation(const Decoder& decoder) {
  if (decoder.animationFrames == 0) return;
  const uint32_t leftOut = decoder.animationFrames - (decoder.defaultImageIsFrame ? 1 : 0);
  if (leftOut == 0) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "animated PNG: its default image is converted, %u animation frame%s left out",
                unsigned(leftOut), leftOut == 1 ? " is" : "s are");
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
    sink.end();
    return true;
  }

  png_set_read_fn(png, &decoder, readBytes);
  png_set_sig_bytes(png, 8);
  // The picture's size is checked here, with clearer reasons than libpng's.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_benign_errors(png, 1);
  png_set_read_user_chunk_fn(png, &decoder, onUnknownChunk);
  static const png_byte kAnimationChunks[] = {'a', 'c', 'T', 'L', 0, 'f', 'c', 'T', 'L', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kAnimationChunks, 2);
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

  RasterInfo raster;
  raster.width = int32_t(width);
  raster.height = int32_t(height);
  raster.orientation = orientationOf(decoder);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    raster.format = PixelFormat::kIndexed;
    takePalette(decoder, raster);
    if (bitDepth < 8) png_set_packing(png);
  } else {
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Compared with the stored samples, before the 16 bits become 8.
    if (transparentColour) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    raster.format =
        (colourType & PNG_COLOR_MASK_COLOR) != 0 ? PixelFormat::kRgb : PixelFormat::kGrey;
  }
  const int passes = png_set_interlace_handling(png);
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
  warnAboutAnimation(decoder);
  sink.begin(raster);
  const size_t shownBytes = size_t(width) * size_t(bytesPerPixel(raster.format));
  const size_t heldRows = passes > 1 ? size_t(height) : 1;
  // Not zeroed: libpng writes every pixel before it is read, and a picture
  // held whole then costs memory only as its passes arrive.
  decoder.rows.reset(new uint8_t[rowBytes * heldRows]);
  if (kind != RowKind::kAsIs) decoder.shown.reset(new uint8_t[shownBytes]);

  auto give = [&](uint8_t* row) {
    switch (kind) {
      case RowKind::kAsIs: sink.row(row); return;
      case RowKind::kGreyAlpha: greyAlphaOverWhite(row, decoder.shown.get(), width); break;
      case RowKind::kRgbAlpha: rgbaOverWhite(row, decoder.shown.get(), width, false); break;
    }
    sink.row(decoder.shown.get());
  };

  if (passes == 1) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, decoder.rows.get(), nullptr);
      give(decoder.rows.get());
    }
  } else {
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, decoder.rows.get() + size_t(y) * rowBytes, nullptr);
      }
    }
    for (png_uint_32 y = 0; y < height; ++y) give(decoder.rows.get() + size_t(y) * rowBytes);
  }
  decoder.pictureComplete = true;
  decoder.rows.reset();
  png_read_end(png, nullptr);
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
