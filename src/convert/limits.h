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

// The widest picture the readers that decode row by row take (PNG): their
// libraries keep a few rows of up to eight bytes a pixel, so this keeps them
// within tens of megabytes however the pixels are spread over the rows.
constexpr int64_t kMaxPictureWidth = 1'000'000;

// The most memory a reader may spend on a picture that its library decodes
// only whole (HEIF: the decoder's planes and the library's RGB copy
// together), estimated from the header before decoding. It takes every
// picture a phone or camera writes: 8-bit ones to about 120 megapixels,
// deeper ones to about 60.
constexpr int64_t kMaxWholePictureBytes = int64_t{1} << 30;

}  // namespace kantero::convert
