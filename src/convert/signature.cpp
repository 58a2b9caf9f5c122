// SPDX-License-Identifier: Apache-2.0
// Which picture format a file's first bytes announce (signature.h). The
// table of formats is made from converters.list: each row names its
// program, the formats it reads and its signature, written as fixed bytes
// ("0:FFD8FF", several joined by & and |) or as the name of one of the
// checks below.
#include "convert/signature.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "common/byte_order.h"

namespace kantero::convert {
namespace {

bool at(const uint8_t* bytes, size_t size, size_t offset, const char* text) {
  const size_t length = std::strlen(text);
  return size >= offset + length && std::memcmp(bytes + offset, text, length) == 0;
}

// "BM", then at offset 14 the size of one of the known info headers
// (OS/2 1.x, Windows 3 and its extensions, OS/2 2.x, Windows 4 and 5).
const char* bmpKind(const uint8_t* bytes, size_t size) {
  if (!at(bytes, size, 0, "BM") || size < 18) return nullptr;
  const uint32_t header = readLittle32(bytes + 14);
  for (uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (header == known) return "BMP";
  }
  return nullptr;
}

// "Pi", a comment that ends with 0x1A, filler bytes that end with 0x00, and
// then a mode byte, two aspect bytes and 4 or 8 bits per pixel.
const char* piKind(const uint8_t* bytes, size_t size) {
  if (!at(bytes, size, 0, "Pi")) return nullptr;
  size_t i = 2;
  while (i < size && bytes[i] != 0x1A) ++i;
  ++i;
  while (i < size && bytes[i] != 0x00) ++i;
  const size_t bits = i + 4;
  return bits < size && (bytes[bits] == 4 || bytes[bits] == 8) ? "PI" : nullptr;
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

struct NamedCheck {
  const char* name;
  const char* (*kind)(const uint8_t* bytes, size_t size);
};
constexpr NamedCheck kChecks[] = {{"bmp", bmpKind}, {"pi", piKind}, {"heif", heifKind}};

struct ConverterFormats {
  const char* program;
  const char* formats[4];  // the names (at most three), ended by nullptr
  const char* signature;
};
constexpr ConverterFormats kConverters[] = {
#include "convert/converter_signatures.inc"
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One part "OFFSET:HEX": the bytes at that offset are the ones written.
bool partMatches(std::string_view part, const uint8_t* bytes, size_t size) {
  const size_t colon = part.find(':');
  if (colon == std::string_view::npos) return false;
  size_t offset = 0;
  for (char c : part.substr(0, colon)) offset = offset * 10 + static_cast<size_t>(c - '0');
  const std::string_view hex = part.substr(colon + 1);
  if (hex.size() % 2 != 0 || size < offset + hex.size() / 2) return false;
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    const int high = hexDigit(hex[2 * i]), low = hexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0 || bytes[offset + i] != (high << 4 | low)) return false;
  }
  return true;
}

// A signature of fixed bytes: alternatives joined by '|', each of parts
// joined by '&', all of which must match.
bool bytesMatch(std::string_view signature, const uint8_t* bytes, size_t size) {
  while (!signature.empty()) {
    const size_t bar = signature.find('|');
    std::string_view alternative = signature.substr(0, bar);
    bool all = true;
    while (all && !alternative.empty()) {
      const size_t amp = alternative.find('&');
      all = partMatches(alternative.substr(0, amp), bytes, size);
      alternative = amp == std::string_view::npos ? "" : alternative.substr(amp + 1);
    }
    if (all) return true;
    signature = bar == std::string_view::npos ? "" : signature.substr(bar + 1);
  }
  return false;
}

// The format a converter's signature finds, or nullptr.
const char* kindOf(const ConverterFormats& converter, const uint8_t* bytes, size_t size) {
  for (const NamedCheck& check : kChecks) {
    if (std::strcmp(check.name, converter.signature) == 0) return check.kind(bytes, size);
  }
  return bytesMatch(converter.signature, bytes, size) ? converter.formats[0] : nullptr;
}

}  // namespace

const char* formatOfSignature(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr) return nullptr;
  for (const ConverterFormats& converter : kConverters) {
    if (const char* kind = kindOf(converter, bytes, size)) return kind;
  }
  if (at(bytes, size, 0, "ZORVIK")) return "KNP";
  return nullptr;
}

bool programReadsFormat(const char* programName, const char* format) {
  if (programName == nullptr || format == nullptr) return false;
  for (const ConverterFormats& converter : kConverters) {
    if (std::strcmp(converter.program, programName) != 0) continue;
    for (const char* const* own = converter.formats; *own != nullptr; ++own) {
      if (std::strcmp(*own, format) == 0) return true;
    }
  }
  return false;
}

}  // namespace kantero::convert
