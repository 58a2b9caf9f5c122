// The JPEG reader, on libjpeg-turbo with its default decoding settings
// (accurate integer IDCT, fancy upsampling).
//
// Rows go from jpeg_read_scanlines straight to the sink, a batch of rows at a
// time, so the picture is never held whole. libjpeg reports failures through
// error_exit, which here jumps back (setjmp/longjmp, since no C++ exception
// may cross the C library) and becomes a ConvertError; its warnings about
// damaged data decide whether picture data was lost (then the file is
// refused) or not (then they are passed on through warn()).
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// After <cstdio> and <cstddef>: jpeglib.h uses FILE and size_t undeclared;
// jerror.h needs jpeglib.h before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "convert/raster.h"
#include "convert/rd_jpeg_exif.h"

namespace kantero::convert {

// ---------------------------------------------------------------------------
// EXIF orientation

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kEntrySize = 12;

class TiffBytes {
 public:
  TiffBytes(const uint8_t* data, size_t size, bool bigEndian)
      : data_(data), size_(size), bigEndian_(bigEndian) {}
  bool has(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // Callers check has(offset, 2 or 4) first.
  uint16_t u16(size_t offset) const {
    const uint8_t* p = data_ + offset;
    return bigEndian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t u32(size_t offset) const {
    const uint8_t* p = data_ + offset;
    return bigEndian_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                      : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool bigEndian_;
};

}  // namespace

ExifOrientation parseExifOrientation(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
  ExifOrientation result;
  if (data == nullptr || size < sizeof kSignature ||
      std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    return result;
  }
  result.isExif = true;
  const uint8_t* tiff = data + sizeof kSignature;
  const size_t tiffSize = size - sizeof kSignature;
  if (tiffSize < 8) {
    result.problem = "EXIF header is cut short";
    return result;
  }
  bool bigEndian;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    bigEndian = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else {
    result.problem = "EXIF byte order mark is neither II nor MM";
    return result;
  }
  const TiffBytes bytes(tiff, tiffSize, bigEndian);
  if (bytes.u16(2) != 42) {
    result.problem = "EXIF data is not a TIFF structure";
    return result;
  }
  const uint64_t directory = bytes.u32(4);
  if (!bytes.has(directory, 2)) {
    result.problem = "EXIF directory offset points outside the segment";
    return result;
  }
  const unsigned count = bytes.u16(directory);
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t entry = directory + 2 + uint64_t{i} * kEntrySize;
    if (!bytes.has(entry, kEntrySize)) {
      result.problem = "EXIF directory runs past the end of the segment";
      return result;
    }
    if (bytes.u16(entry) != kOrientationTag) continue;
    // A SHORT with a count of 1 sits in the first two bytes of the value field.
    if (bytes.u16(entry + 2) != kTypeShort || bytes.u32(entry + 4) < 1) {
      result.problem = "EXIF orientation tag is not a SHORT value";
      return result;
    }
    const uint16_t value = bytes.u16(entry + 8);
    if (value < 1 || value > 8) {
      result.problem = "EXIF orientation value is not between 1 and 8";
      return result;
    }
    result.orientation = value;
    return result;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Decoding

namespace {

// At most this many of libjpeg's warnings are shown; a damaged file can
// raise one per restart interval.
constexpr int kMaxWarningsShown = 10;

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so that a j_common_ptr's err converts back
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warningsShown;
  // Every scanline has gone to the sink: nothing can be lost any more, so
  // whatever libjpeg finds in the rest of the file is only a warning.
  bool pictureComplete;
  // The file ended early in a single-scan picture; harmless unless the
  // decoder then runs out of data (JWRN_HIT_MARKER follows).
  bool endedEarly;
  // jpeg_read_header has returned, so the scan structure is known.
  bool headerRead;
};

ErrorManager& errorManager(j_common_ptr cinfo) {
  return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

void showWarning(ErrorManager& manager, const char* text) {
  if (manager.warningsShown < kMaxWarningsShown) {
    warn(text);
  } else if (manager.warningsShown == kMaxWarningsShown) {
    warn("further JPEG warnings not shown");
  }
  ++manager.warningsShown;
}

[[noreturn]] void onErrorExit(j_common_ptr cinfo) {
  ErrorManager& manager = errorManager(cinfo);
  (*cinfo->err->format_message)(cinfo, manager.message);
  std::longjmp(manager.jump, 1);
}

// Called for warnings (level -1) and trace messages (level 0 and up).
void onEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  ErrorManager& manager = errorManager(cinfo);
  const int code = cinfo->err->msg_code;
  if (!manager.pictureComplete) {
    switch (code) {
      case JWRN_JPEG_EOF: {
        // libjpeg pads the missing data. In a picture of several scans the
        // later scans are gone. In a single Huffman-coded scan only a missing
        // end marker is harmless, and the decoder says so by not running dry
        // (the arithmetic decoder pads without a word, so there the early
        // end always counts).
        auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (!manager.headerRead) {
          std::snprintf(manager.message, sizeof manager.message,
                        "file ends before the picture data");
          std::longjmp(manager.jump, 1);
        }
        if (!decompress->arith_code && !jpeg_has_multiple_scans(decompress)) {
          manager.endedEarly = true;
          return;
        }
        std::snprintf(manager.message, sizeof manager.message, "file ends inside the picture data");
        std::longjmp(manager.jump, 1);
      }
      case JWRN_HIT_MARKER:
        if (manager.endedEarly) {
          std::snprintf(manager.message, sizeof manager.message,
                        "file ends inside the picture data");
          std::longjmp(manager.jump, 1);
        }
        [[fallthrough]];
      case JWRN_HUFF_BAD_CODE:
      case JWRN_ARITH_BAD_CODE:
      case JWRN_MUST_RESYNC:
        (*cinfo->err->format_message)(cinfo, manager.message);
        std::longjmp(manager.jump, 1);
      default: break;
    }
  }
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  showWarning(manager, text);
}

// Owns the decompressor and the file; the destructor releases both, on every
// way out (return, longjmp turned into an error, an exception from the sink).
struct Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  std::FILE* file = nullptr;

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    // Safe on a zeroed or partly created decompressor: it frees what exists.
    jpeg_destroy_decompress(&cinfo);
    if (file != nullptr) std::fclose(file);
  }
};

// Stored CMYK (Adobe's inverted values) to RGB: R = round(C*K/255) and so on.
void cmykToRgb(const JSAMPLE* cmyk, uint8_t* rgb, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const unsigned k = cmyk[3];
    rgb[0] = uint8_t((cmyk[0] * k + 127) / 255);
    rgb[1] = uint8_t((cmyk[1] * k + 127) / 255);
    rgb[2] = uint8_t((cmyk[2] * k + 127) / 255);
  }
}

int orientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    const ExifOrientation exif = parseExifOrientation(marker->data, marker->data_length);
    if (!exif.isExif) continue;
    if (exif.problem != nullptr) {
      const std::string text = std::string("orientation ignored: ") + exif.problem;
      warn(text.c_str());
    }
    return exif.orientation;
  }
  return 1;
}

// Everything that calls into libjpeg. Returns false when libjpeg failed (the
// reason is in decoder.errors.message). No object with a destructor lives in
// this frame, so the longjmp back to it skips nothing.
bool decode(Decoder& decoder, RasterSink& sink) {
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  ErrorManager& errors = decoder.errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = onErrorExit;
  errors.pub.emit_message = onEmitMessage;
  if (setjmp(errors.jump)) {
    if (!errors.pictureComplete) return false;
    // Trouble after the last row (a damaged marker behind the picture)
    // loses nothing.
    showWarning(errors, errors.message);
    sink.end();
    return true;
  }

  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, decoder.file);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  errors.headerRead = true;
  checkPictureSize(cinfo.image_width, cinfo.image_height);

  RasterInfo info;
  info.width = int32_t(cinfo.image_width);
  info.height = int32_t(cinfo.image_height);
  info.orientation = orientationOf(cinfo);
  bool cmyk = false;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      info.format = PixelFormat::kGrey;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_RGB;
      info.format = PixelFormat::kRgb;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      info.format = PixelFormat::kRgb;
      cmyk = true;
      break;
    default:
      std::snprintf(errors.message, sizeof errors.message,
                    "JPEG with %d colour components of unknown meaning", cinfo.num_components);
      return false;
  }
  // The reference decodes are made with these (libjpeg's defaults).
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = TRUE;
  jpeg_start_decompress(&cinfo);

  // One iMCU row per call: the decoder hands over all rows it has made in one
  // go. The buffers belong to libjpeg's image pool, freed with the decoder.
  const JDIMENSION width = cinfo.output_width;
  int batch = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
  if (batch < cinfo.rec_outbuf_height) batch = cinfo.rec_outbuf_height;
  if (batch < 1) batch = 1;
  auto common = reinterpret_cast<j_common_ptr>(&cinfo);
  JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(
      common, JPOOL_IMAGE, width * JDIMENSION(cinfo.output_components), JDIMENSION(batch));
  JSAMPARRAY rgb = cmyk ? (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 3, 1) : nullptr;

  sink.begin(info);
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(batch));
    if (got == 0) {
      std::snprintf(errors.message, sizeof errors.message, "JPEG decoder stopped early");
      return false;
    }
    for (JDIMENSION i = 0; i < got; ++i) {
      if (cmyk) {
        cmykToRgb(rows[i], rgb[0], width);
        sink.row(rgb[0]);
      } else {
        sink.row(rows[i]);
      }
    }
  }
  errors.pictureComplete = true;
  if (errors.endedEarly) showWarning(errors, "file ends without the JPEG end marker");
  jpeg_finish_decompress(&cinfo);
  sink.end();
  return true;
}

}  // namespace

void readJpeg(const char* path, RasterSink& sink) {
  Decoder decoder;
  decoder.file = std::fopen(path, "rb");
  if (decoder.file == nullptr) {
    throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
  }
  if (!decode(decoder, sink)) throw ConvertError(decoder.errors.message);
}

}  // namespace kantero::convert
