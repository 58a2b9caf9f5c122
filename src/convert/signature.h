// SPDX-License-Identifier: Apache-2.0
// Which picture format a file's first bytes announce.
//
// When a converter refuses a file, its error line says what the file is if
// it is a picture of another format kantero reads (a PNG picture named
// photo.jpg), so that the user knows to rename it. The signatures are the
// fixed bytes each format starts with, as converters.list gives them,
// checked a little further where they are short (BMP, PI), so that a text
// file that happens to start with "BM" is not taken for a picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kantero::convert {

// The first bytes to look at: enough for every signature below.
constexpr size_t kSignatureBytes = 512;

// The name of the format whose signature starts bytes ("JPEG", "TIFF",
// "BMP", "GIF", "MAG", "PI", "PNG", "WebP", "HEIF", "AVIF", "KNP"), or
// nullptr when they start none of them. size may be less than
// kSignatureBytes (a short file).
const char* formatOfSignature(const uint8_t* bytes, size_t size);

// True when the converter program of that name reads pictures of that
// format ("JPG_ZUNO.EXE" reads "JPEG", "HEIF_ZUNO.EXE" both "HEIF" and
// "AVIF"), so that its own format is never named as another; false for a
// program not in the list.
bool programReadsFormat(const char* programName, const char* format);

}  // namespace kantero::convert
