// What any reader may spend on one picture file, in one place.
//
// A small file can claim a huge or endless picture: a header's sizes, a
// stream's scan count, a tile's size. Every reader checks what its file
// claims against these bounds before it allocates or decodes, so that no
// file of a few megabytes costs more than a few seconds and a few hundred
// megabytes, and the fuzz targets apply the same bounds.
#pragma once

#include <cstdint>

namespace kantero::convert {

// The largest picture any reader decodes: a header that claims more pixels
// is refused before any pixel is decoded.
constexpr int64_t kMaxPixels = 400'000'000;

// The most rows, and the most pixels in a row, a reader hands on. A row
// costs the reader and the stages behind it a fixed amount of work however
// narrow it is, and a reader holds at least one row: within the pixel limit
// alone, a header of 1 x 400 million pixels costs seconds, and one of
// 400 million x 1 hundreds of megabytes. A picture of more than a million
// rows or columns is, within the pixel limit, a line less than 400 pixels
// across, and a print has at most 3800 rows and 2500 dots.
constexpr int64_t kMaxWidth = int64_t{1} << 20;
constexpr int64_t kMaxHeight = int64_t{1} << 20;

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

}  // namespace kantero::convert
