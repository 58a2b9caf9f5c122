// Which picture format a file's first bytes announce (signature.h).
#include "convert/signature.h"

#include <cstring>
#include <initializer_list>

#include "common/byte_order.h"

namespace kantero::convert {
namespace {

bool startsWith(const uint8_t* bytes, size_t size, const char* text, size_t length) {
  return size >= length && std::memcmp(bytes, text, length) == 0;
}

bool at(const uint8_t* bytes, size_t size, size_t offset, const char* text) {
  const size_t length = std::strlen(text);
  return size >= offset + length && std::memcmp(bytes + offset, text, length) == 0;
}

// "BM", then at offset 14 the size of one of the known info headers
// (OS/2 1.x, Windows 3 and its extensions, OS/2 2.x, Windows 4 and 5).
bool isBmp(const uint8_t* bytes, size_t size) {
  if (!at(bytes, size, 0, "BM") || size < 18) return false;
  const uint32_t header = readLittle32(bytes + 14);
  for (uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (header == known) return true;
  }
  return false;
}

// "Pi", a comment that ends with 0x1A, filler bytes that end with 0x00, and
// then a mode byte, two aspect bytes and 4 or 8 bits per pixel.
bool isPi(const uint8_t* bytes, size_t size) {
  if (!at(bytes, size, 0, "Pi")) return false;
  size_t i = 2;
  while (i < size && bytes[i] != 0x1A) ++i;
  ++i;
  while (i < size && bytes[i] != 0x00) ++i;
  const size_t bits = i + 4;
  return bits < size && (bytes[bits] == 4 || bytes[bits] == 8);
}

// An ISO base media file whose first box is a file type box with a HEIF or
// AVIF brand; the name follows the major brand.
const char* heifKind(const uint8_t* bytes, size_t size) {
  if (!at(bytes, size, 4, "ftyp") || size < 12) return nullptr;
  static const char* const kAvif[] = {"avif", "avis"};
  static const char* const kHeif[] = {"heic", "heix", "hevc", "hevx", "heim",
                                      "heis", "hevm", "hevs", "mif1", "msf1"};
  for (const char* brand : kAvif) {
    if (at(bytes, size, 8, brand)) return "AVIF";
  }
  for (const char* brand : kHeif) {
    if (at(bytes, size, 8, brand)) return "HEIF";
  }
  return nullptr;
}

struct ProgramFormats {
  const char* program;
  const char* formats[2];
};
constexpr ProgramFormats kPrograms[] = {
    {"JPG_ZUNO.EXE", {"JPEG", nullptr}}, {"TIF_ZUNO.EXE", {"TIFF", nullptr}},
    {"BMP_ZUNO.EXE", {"BMP", nullptr}},  {"GIF_ZUNO.EXE", {"GIF", nullptr}},
    {"MAG_ZUNO.EXE", {"MAG", nullptr}},  {"PI_ZUNO.EXE", {"PI", nullptr}},
    {"PNG_ZUNO.EXE", {"PNG", nullptr}},  {"WEBP_ZUNO.EXE", {"WebP", nullptr}},
    {"HEIF_ZUNO.EXE", {"HEIF", "AVIF"}},
};

}  // namespace

const char* formatOfSignature(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr) return nullptr;
  if (startsWith(bytes, size, "\xFF\xD8\xFF", 3)) return "JPEG";
  if (startsWith(bytes, size, "II*\0", 4) || startsWith(bytes, size, "MM\0*", 4) ||
      startsWith(bytes, size, "II+\0", 4) || startsWith(bytes, size, "MM\0+", 4)) {
    return "TIFF";
  }
  if (isBmp(bytes, size)) return "BMP";
  if (at(bytes, size, 0, "GIF87a") || at(bytes, size, 0, "GIF89a")) return "GIF";
  if (at(bytes, size, 0, "MAKI02")) return "MAG";
  if (isPi(bytes, size)) return "PI";
  if (startsWith(bytes, size, "\x89PNG\r\n\x1A\n", 8)) return "PNG";
  if (at(bytes, size, 0, "RIFF") && at(bytes, size, 8, "WEBP")) return "WebP";
  if (const char* heif = heifKind(bytes, size)) return heif;
  if (at(bytes, size, 0, "ZORVIK")) return "KNP";
  return nullptr;
}

bool programReadsFormat(const char* programName, const char* format) {
  if (programName == nullptr || format == nullptr) return false;
  for (const ProgramFormats& p : kPrograms) {
    if (std::strcmp(p.program, programName) != 0) continue;
    for (const char* own : p.formats) {
      if (own != nullptr && std::strcmp(own, format) == 0) return true;
    }
  }
  return false;
}

}  // namespace kantero::convert
