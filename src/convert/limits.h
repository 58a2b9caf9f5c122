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

}  // namespace kantero::convert
