// SPDX-License-Identifier: Apache-2.0
// Writes a page of the printer byte stream as a PNG picture.
//
// The picture is greyscale with 1 bit per pixel, one pixel per printer dot:
// ink is black and paper white. The page sits at the top-left corner of the
// picture; a picture larger than the page shows plain paper to the right of
// and below it, which is how a page is padded to the size of a paper. One
// row buffer serves all rows, so writing allocates nothing per row.
#pragma once

#include <cstdint>
#include <string>

#include "stream_reader.h"

namespace kantero::view {

// The largest picture side writePagePng() takes: the widest page the stream
// can describe (a 65535-dot offset and a full 3200-dot row) and the tallest.
constexpr int32_t kMaxPictureWidth = kMaxPageWidth;
constexpr int32_t kMaxPictureHeight = kMaxPageRows;

// Writes page to a new file at path (replacing a file of that name) as a
// width x height dot PNG. width and height must be 1..kMaxPictureWidth and
// 1..kMaxPictureHeight; dots of the page beyond them are left out. Returns
// an empty string on success; otherwise a reason ("cannot create the file:
// Permission denied"), and a regular file it began is removed again.
std::string writePagePng(const Page& page, int32_t width, int32_t height, const std::string& path);

}  // namespace kantero::view
