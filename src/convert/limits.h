// SPDX-License-Identifier: Apache-2.0
// What any reader may spend on one picture file, in one place.
//
// A small file can claim a huge or endless picture: a header's sizes, a
// stream's scan count, a tile's size. Every reader checks what its file
// claims against these bounds before it allocates or decodes, so that no
// file of a few megabytes costs more than a few seconds and a few hundred
// megabytes, and the fuzz targets, which run the readers themselves, apply
// the same bounds. What the bounds promise, on this machine class: any
// picture file of at most 1 MB is refused or converted within 2 s of
// processor time and 256 MB of memory (a JPEG's decoder budget comes on top
// of the program), and a larger file may cost more in proportion to its
// size. A picture that must be held whole (turned upright, an interlaced
// PNG) goes to disk beyond kMaxHeldPictureBytes.
#pragma once

#include <cstdint>

namespace kantero::convert {

// The largest picture any reader decodes: a header that claims more pixels
// is refused before any pixel is decoded.
constexpr int64_t kMaxPixels = 400'000'000;

// The longest side of a picture any reader decodes. Every row and every
// column costs something of its own beyond its pixels (a call per row, a
// row buffer as wide as the picture), so a picture of one pixel by 400
// million would cost far more than one of 20000 by 20000. A side this long
// is already 32 times what a KNP picture holds (24576 x 32767) and more than
// 270 times what a print shows (at most 3800 rows), so nothing a user could
// print is refused.
constexpr int64_t kMaxPictureSide = int64_t{1} << 20;

// The most memory a reader and the format library under it may hold for one
// picture at a time, in a file of up to about 5 MB: libjpeg's memory pools
// (which hold every coefficient of a progressive or multi-scan JPEG), one
// strip, tile or band of rows of a TIFF picture. A picture that needs more
// is refused before the memory is taken. A 12-megapixel progressive
// photograph needs 40 to 50 MB.
constexpr int64_t kMaxDecoderBytes = int64_t{256} << 20;

// A larger file holds more picture, which may need more: the budget grows
// with the file, by this many bytes for each of its bytes (a progressive
// photograph's coefficients take some 30 to 45 times its file, a Deflate
// strip of 16-bit colour hardly more than the file), so that large real
// pictures convert. Only a small file claiming a huge picture is held to
// kMaxDecoderBytes.
constexpr int64_t kDecoderBytesPerFileByte = 48;

// The decoder budget for a file of fileBytes bytes: kMaxDecoderBytes, or
// kDecoderBytesPerFileByte times the file when that is more.
constexpr int64_t decoderBudget(int64_t fileBytes) {
  if (fileBytes <= kMaxDecoderBytes / kDecoderBytesPerFileByte) return kMaxDecoderBytes;
  if (fileBytes > INT64_MAX / kDecoderBytesPerFileByte) return INT64_MAX;
  return fileBytes * kDecoderBytesPerFileByte;
}

// The most scans a JPEG file may hold. Each scan of a progressive picture
// goes over every block of the components it codes, even when it holds
// almost no data, so the cost is the number of scans times the picture's
// blocks (and kMaxDecoderBytes bounds the blocks). Encoders write 2 to about
// 12 scans.
constexpr int kMaxJpegScans = 64;

// MAG and PI pictures were made for screens of 640 x 400 pixels and a few
// times that; these bounds lie far beyond any real picture of the two
// formats and keep a forged header from asking for huge buffers or long
// work. A picture's stored rows may not be wider than the side or hold more
// pixels than the count, and the text before the header (signature,
// machine, user name, comment) is looked through for its end within the
// given number of bytes.
constexpr int64_t kMaxMagPiSide = 8192;
constexpr int64_t kMaxMagPiStoredPixels = 16 * 1024 * 1024;
constexpr uint64_t kMaxMagPiTextBytes = 1024 * 1024;

// The widest picture the readers that decode row by row take (PNG): their
// libraries keep a few rows of up to eight bytes a pixel, so this keeps them
// within tens of megabytes however the pixels are spread over the rows.
constexpr int64_t kMaxPictureWidth = 1'000'000;

// The most memory a reader may spend on a picture that its library decodes
// only whole (HEIF: the decoder's planes and the library's RGB copy
// together), estimated from the header before decoding. A file of a few
// megabytes is held to kMaxDecoderBytes, as for the other readers; a larger
// file may take this many bytes for each of its bytes (HEVC and AV1 pack a
// photograph some two to three times tighter than JPEG), up to
// kMaxWholePictureBytes, which takes every picture a phone or camera
// writes: 8-bit ones to about 120 megapixels, deeper ones to about 60.
constexpr int64_t kWholePictureBytesPerFileByte = 128;
constexpr int64_t kMaxWholePictureBytes = int64_t{1} << 30;

// The budget of a picture decoded whole, for a file of fileBytes bytes.
constexpr int64_t wholePictureBudget(int64_t fileBytes) {
  if (fileBytes <= kMaxDecoderBytes / kWholePictureBytesPerFileByte) return kMaxDecoderBytes;
  if (fileBytes >= kMaxWholePictureBytes / kWholePictureBytesPerFileByte) {
    return kMaxWholePictureBytes;
  }
  return fileBytes * kWholePictureBytesPerFileByte;
}

// The most a stage or a reader holds in memory of a picture it needs whole
// (turned by its orientation, the passes of an interlaced PNG); a larger
// one goes into a scratch file on disk (scratch_space.h).
constexpr int64_t kMaxHeldPictureBytes = int64_t{64} << 20;

// The address space a converter process may take for a file of fileBytes
// bytes, set as its RLIMIT_AS before the reader starts: a last guard, far
// above what the bounds above let a reader spend (the decoder's budget or
// a whole HEIF picture's, three times over, and a gigabyte for the program,
// its libraries and their threads), so that only a fault no bound foresaw
// reaches it, and ends in a refusal rather than in the machine's memory.
constexpr int64_t kAddressSpaceBase = int64_t{1} << 30;
constexpr int64_t addressSpaceBudget(int64_t fileBytes) {
  const int64_t decoder = decoderBudget(fileBytes);
  const int64_t whole = wholePictureBudget(fileBytes);
  const int64_t larger = decoder > whole ? decoder : whole;
  if (larger > (INT64_MAX - kAddressSpaceBase) / 3) return INT64_MAX;
  return kAddressSpaceBase + 3 * larger;
}

// HEIF: the most items, item locations, item properties or item references
// a file may list. libheif's parsing of them takes time that grows with the
// square of their number (about 2 s for 10,000 items); a photograph lists a
// few hundred at most (a 48-megapixel grid of 192 tiles, its thumbnails,
// its metadata).
constexpr int64_t kMaxHeifItems = 4096;

// HEIF: libheif decodes each tile of a grid picture as a picture of its
// own, starting a decoder for it (a few milliseconds), once for every time
// the grid names it. A grid may name this many tiles, or one for every
// kFileBytesPerHeifTile bytes of its file when that is more: the tiles of a
// real picture each take some of the file.
constexpr int64_t kMinHeifTileDecodes = 256;
constexpr int64_t kFileBytesPerHeifTile = 4096;

}  // namespace kantero::convert
