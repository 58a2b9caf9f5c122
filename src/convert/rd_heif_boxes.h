// SPDX-License-Identifier: Apache-2.0
// What a HEIF file's own boxes claim, checked against each other before
// libheif decodes anything.
//
// libheif takes a picture's size from its 'ispe' property, but the decoders
// behind it make whatever size the coded data itself declares (the HEVC
// sequence parameter set, the AV1 sequence header), and a grid picture is
// made at the size of its grid description. A small file whose coded data or
// grid claims far more than its 'ispe' would make them fill the memory. So
// the reader walks the boxes first: every coded image may be at most one
// coding block (64 pixels) larger in each direction than its 'ispe', every
// grid at most as large as its 'ispe', and a grid's tiles may cover its
// picture only once.
//
// Private to the HEIF reader (rd_heif_boxes.cpp); declared here so that the
// tests can feed it hand-made boxes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kantero::convert {

// Throws ConvertError with the reason when the boxes of the file (data,
// size) claim a coded image or a grid larger than its declared size, or
// more tiles than a grid needs. Boxes it cannot follow (cut, of unknown
// versions) are left to libheif, which reports them. Every offset is checked
// before it is followed, so any bytes at all are safe input.
void checkHeifClaims(const uint8_t* data, size_t size);

}  // namespace kantero::convert
