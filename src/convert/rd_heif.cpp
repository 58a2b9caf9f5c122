// SPDX-License-Identifier: Apache-2.0
// The HEIF reader, on libheif: HEIC (HEVC, decoded by libde265) and AVIF
// (AV1, decoded by dav1d or libaom), the primary image of the file.
//
// libheif applies the image's transformations itself (the clean-aperture
// crop, the rotation and the mirroring of its irot, imir and clap
// properties), so the raster goes on upright, orientation 1; an EXIF
// orientation inside a HEIF file only repeats those properties and is not
// applied again. The primary image is decoded whole, converted to RGB by
// libheif with the file's own colour matrix, then handed on row by row:
// alpha is laid on white (premultiplied alpha as such), and 10- and 12-bit
// samples are scaled to 8 bits with rounding. Grey pictures arrive as RGB
// with equal samples, which the grey stage turns back into the same grey.
//
// libheif cannot give rows as it decodes, so the decoded picture lives in
// memory twice for a moment (the decoder's planes and libheif's RGB copy).
// What that needs is estimated from the header and checked against
// wholePictureBudget (limits.h) before anything is decoded, so that a small
// file that claims a huge picture is refused instead of filling the memory;
// and
// since the decoders make the size the coded data declares, not the header,
// the two are compared first (rd_heif_boxes.h).
// Decoding is strict: a picture with a missing or broken part (a grid tile,
// an alpha plane) is refused rather than printed with holes.
#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "convert/over_white.h"
#include "convert/raster.h"
#include "convert/rd_heif_boxes.h"
#include "convert/stdio_picture.h"

namespace kantero::convert {
namespace {

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// libheif's reason, in a form that reads well after "FILE: ".
std::string reasonFor(const heif_error& error) {
  const std::string detail = error.message != nullptr ? error.message : "";
  if (error.subcode == heif_suberror_Security_limit_exceeded) {
    return "HEIF picture is larger than libheif decodes (" + detail + ")";
  }
  switch (error.code) {
    case heif_error_Memory_allocation_error: return "not enough memory to decode this HEIF picture";
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
      return "HEIF picture of a kind libheif cannot decode (" + detail + ")";
    case heif_error_Invalid_input:
      if (error.subcode == heif_suberror_End_of_data) return "file ends inside the picture data";
      return "HEIF file is damaged (" + detail + ")";
    case heif_error_Decoder_plugin_error:
      return "HEIF picture data cannot be decoded (" + detail + ")";
    default: return "HEIF picture cannot be read (" + detail + ")";
  }
}

void check(const heif_error& error) {
  if (error.code != heif_error_Ok) throw ConvertError(reasonFor(error));
}

// An estimate from above of the memory decoding needs: the decoder's own
// planes and libheif's copy of them (each taken as all channels at full
// size, though chroma is mostly smaller), and libheif's interleaved RGB
// copy, each sample of one byte or, beyond 8 bits, two. A 12-megapixel
// photograph, estimated at 110 MB, takes about 100 MB.
int64_t decodingBytes(int64_t pixels, bool deep, bool alpha) {
  const int64_t sampleBytes = deep ? 2 : 1;
  const int64_t channels = alpha ? 4 : 3;
  return pixels * sampleBytes * channels * 3;
}

void checkDecodingMemory(int64_t width, int64_t height, bool deep, bool alpha, int64_t budget) {
  const int64_t needed = decodingBytes(width * height, deep, alpha);
  if (needed <= budget) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "HEIF picture of %lld x %lld pixels needs about %lld MB to decode, more than "
                "the %lld MB a converter may use",
                static_cast<long long>(width), static_cast<long long>(height),
                static_cast<long long>(needed >> 20), static_cast<long long>(budget >> 20));
  throw ConvertError(text);
}

// 16-bit little-endian samples of the given range to 8 bits, rounded.
inline uint8_t toEightBits(const uint8_t* sample, uint32_t maximum) {
  const uint32_t value = std::min<uint32_t>(uint32_t(sample[0] | sample[1] << 8), maximum);
  return uint8_t((value * 255 + maximum / 2) / maximum);
}

// One decoded row into RGB (or RGBA) of 8 bits, then over white.
class RowMaker {
 public:
  RowMaker(int width, int rangeBits, bool alpha, bool premultiplied)
      : width_(size_t(width)),
        maximum_((uint32_t{1} << rangeBits) - 1),
        alpha_(alpha),
        premultiplied_(premultiplied),
        deep_(rangeBits > 8),
        eight_(deep_ && alpha ? width_ * 4 : 0),
        out_(width_ * 3) {}

  const uint8_t* make(const uint8_t* in) {
    const size_t channels = alpha_ ? 4 : 3;
    if (!deep_ && !alpha_) return in;
    const uint8_t* rgba = in;
    if (deep_) {
      // Without alpha straight into the output row; with it, through the
      // 8-bit RGBA row first.
      uint8_t* target = alpha_ ? eight_.data() : out_.data();
      for (size_t i = 0; i < width_ * channels; ++i) target[i] = toEightBits(in + 2 * i, maximum_);
      if (!alpha_) return out_.data();
      rgba = eight_.data();
    }
    rgbaOverWhite(rgba, out_.data(), width_, premultiplied_);
    return out_.data();
  }

 private:
  size_t width_;
  uint32_t maximum_;
  bool alpha_;
  bool premultiplied_;
  bool deep_;
  std::vector<uint8_t> eight_;
  std::vector<uint8_t> out_;
};

}  // namespace

void readHeif(const char* path, RasterSink& sink) {
  std::vector<uint8_t> bytes;
  {
    StdioPicture file = openStdioPicture(path);
    bytes = readRest(file.get());
  }
  // The ftyp box that opens every HEIF file is at least 12 bytes.
  if (bytes.size() < 12 ||
      heif_check_filetype(bytes.data(), int(std::min<size_t>(bytes.size(), 64))) ==
          heif_filetype_no) {
    throw ConvertError("not a HEIF or AVIF file");
  }
  checkHeifClaims(bytes.data(), bytes.size());
  std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
  if (context == nullptr) throw ConvertError("not enough memory to start the HEIF decoder");
  check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                   nullptr));
  heif_image_handle* primary = nullptr;
  check(heif_context_get_primary_image_handle(context.get(), &primary));
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(primary);

  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  checkPictureSize(width, height);
  checkPictureSize(heif_image_handle_get_ispe_width(handle.get()),
                   heif_image_handle_get_ispe_height(handle.get()));
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
  checkDecodingMemory(width, height, deep, alpha,
                      wholePictureBudget(static_cast<int64_t>(bytes.size())));

  const int images = heif_context_get_number_of_top_level_images(context.get());
  if (images > 1) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "HEIF file holds %d images: its primary image is converted, %d other%s left out",
                  images, images - 1, images == 2 ? " is" : "s are");
    warn(text);
  }

  const heif_chroma chroma =
      deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  RasterInfo info;
  info.width = width;
  info.height = height;
  info.format = PixelFormat::kRgb;
  // The sink may refuse the picture before it is decoded.
  sink.begin(info);

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  if (options == nullptr) throw ConvertError("not enough memory to start the HEIF decoder");
  options->strict_decoding = 1;
  heif_image* decoded = nullptr;
  check(heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, chroma, options.get()));
  std::unique_ptr<heif_image, ImageDeleter> image(decoded);

  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int rangeBits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  if (plane == nullptr || heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != height || rangeBits < 8 ||
      rangeBits > 16 || (rangeBits > 8) != deep) {
    throw ConvertError(
        "HEIF file is damaged: its picture data is not the picture its header describes");
  }
  const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(image.get()) != 0;

  RowMaker rows(width, rangeBits, alpha, premultiplied);
  for (int y = 0; y < height; ++y) sink.row(rows.make(plane + size_t(y) * size_t(stride)));
  sink.end();
}

}  // namespace kantero::convert
