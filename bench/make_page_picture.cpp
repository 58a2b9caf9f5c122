// SPDX-License-Identifier: Apache-2.0
// make_page_picture: writes the grey test picture the speed scripts print,
// once as a KNP grey picture (for kantero) and once as a binary PGM (for
// the other programs), so that every program gets the same pixels.
//
//   make_page_picture OUT.KNP OUT.pgm [PHOTO.jpg [WIDTH HEIGHT]]
//
// The picture is the photograph (the bundled 12-megapixel sunset unless
// PHOTO names another JPEG) decoded to grey by libjpeg and sampled to
// WIDTH x HEIGHT, the A4 page of 2400 x 3100 dots by default, so that
// kantero prints it one pixel per dot. Exits 0 when both files are written,
// 1 with a message on standard error otherwise, 2 for bad arguments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "convert/knp_writer.h"
#include "photo_rows.h"

namespace {

// Writes the header and the pixels to path; returns false with errno set
// when the file cannot be created or written completely.
bool writeFile(const char* path, const void* header, size_t headerBytes,
               const std::vector<uint8_t>& pixels) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(header, 1, headerBytes, file) == headerBytes &&
            std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

int positive(const char* text) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v >= 1 && v <= 32767 ? static_cast<int>(v) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: make_page_picture OUT.KNP OUT.pgm [PHOTO.jpg [WIDTH HEIGHT]]\n");
    return 2;
  }
  const char* photo = argc >= 4 ? argv[3] : KANTERO_SAMPLE_PHOTO;
  int width = 2400, height = 3100;
  if (argc == 6) {
    width = positive(argv[4]);
    height = positive(argv[5]);
    if (width == 0 || height == 0 || width > kantero::kKnpMaxWidth) {
      std::fprintf(stderr, "make_page_picture: WIDTH must be 1..24576 and HEIGHT 1..32767\n");
      return 2;
    }
  }
  std::vector<uint8_t> pixels;
  try {
    pixels = kantero::bench::photoGreyRows(photo, width, height);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_page_picture: %s\n", e.what());
    return 1;
  }

  uint8_t knpHeader[kantero::kKnpHeaderBytes];
  kantero::encodeKnpHeader(width, height, kantero::kKnpGreyPicture, knpHeader);
  const std::string pgmHeader =
      "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  const char* knpPath = argv[1];
  const char* pgmPath = argv[2];
  if (!writeFile(knpPath, knpHeader, sizeof knpHeader, pixels)) {
    std::fprintf(stderr, "make_page_picture: cannot write %s: %s\n", knpPath, std::strerror(errno));
    return 1;
  }
  if (!writeFile(pgmPath, pgmHeader.data(), pgmHeader.size(), pixels)) {
    std::fprintf(stderr, "make_page_picture: cannot write %s: %s\n", pgmPath, std::strerror(errno));
    return 1;
  }
  return 0;
}
