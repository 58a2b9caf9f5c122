// SPDX-License-Identifier: Apache-2.0
#include "page_png.h"

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kantero::view {
namespace {

// Everything the libpng calls need, kept out of the frame that calls
// setjmp so that no C++ object lives across a longjmp.
struct PngJob {
  const Page* page;
  int32_t width;
  int32_t height;
  uint8_t* row;  // (width + 7) / 8 bytes
  std::FILE* file;
  char reason[200];
};

void onError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->reason, sizeof job->reason, "libpng: %s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep bytes, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (std::fwrite(bytes, 1, length, job->file) == length) return;
  std::snprintf(job->reason, sizeof job->reason, "cannot write the file: %s", std::strerror(errno));
  png_longjmp(png, 1);
}

void flushBytes(png_structp png) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  std::fflush(job->file);
}

bool encode(PngJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, onError, onWarning);
  if (png == nullptr) {
    std::snprintf(job->reason, sizeof job->reason, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(job->reason, sizeof job->reason, "libpng could not start");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job, writeBytes, flushBytes);
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxPictureWidth),
                      static_cast<png_uint_32>(kMaxPictureHeight));
  png_set_IHDR(png, info, static_cast<png_uint_32>(job->width),
               static_cast<png_uint_32>(job->height), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Dot rows are mostly long runs of equal bytes: unfiltered rows and fast
  // deflate keep a page within a few milliseconds at nearly the best size.
  // Deflate that looks only for runs (Z_RLE) is three times faster than its
  // general search on an error-diffused page and even packs it a little
  // smaller, since such a page repeats bytes but hardly ever longer strings.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  // The rows hold ink as set bits; in a greyscale PNG a set bit is white.
  png_set_invert_mono(png);
  int32_t rowBytes = (job->width + 7) / 8;
  for (int32_t y = 0; y < job->height; ++y) {
    job->page->drawRow(y, job->row, rowBytes);
    png_write_row(png, job->row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string writePagePng(const Page& page, int32_t width, int32_t height, const std::string& path) {
  if (width < 1 || width > kMaxPictureWidth || height < 1 || height > kMaxPictureHeight) {
    return "picture size " + std::to_string(width) + " x " + std::to_string(height) +
           " is outside 1 x 1 to " + std::to_string(kMaxPictureWidth) + " x " +
           std::to_string(kMaxPictureHeight) + " dots";
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::string("cannot create the file: ") + std::strerror(errno);
  // Only a regular file is removed after a failure, never a device such as
  // /dev/full or /dev/stdout that the user named.
  struct stat status;
  bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  std::vector<uint8_t> row(static_cast<size_t>((width + 7) / 8));
  PngJob job{&page, width, height, row.data(), file, {}};
  bool written = encode(&job);
  std::string reason = job.reason;
  if (written && std::fflush(file) != 0) {
    written = false;
    reason = std::string("cannot write the file: ") + std::strerror(errno);
  }
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = std::string("cannot write the file: ") + std::strerror(errno);
  }
  if (!written) {
    if (regular) std::remove(path.c_str());
    return reason.empty() ? "cannot write the file" : reason;
  }
  return "";
}

}  // namespace kantero::view
