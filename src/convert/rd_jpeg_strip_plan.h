// SPDX-License-Identifier: Apache-2.0
// Where a JPEG can be cut into strips that decode on their own.
//
// A restart marker resets the decoder's state (the DC predictions, the bit
// buffer), so the data of a scan can be decoded from any restart interval
// on. When an interval begins a row of MCUs, the rows of blocks from there
// to the bottom of the picture form a picture of their own: the file's
// header with the frame's height cut to those rows, followed by the file's
// data from that interval on, decodes to exactly the rows the whole file
// gives there, with two exceptions the decoder of the strips takes care of
// (jpeg_strips.h): the first row group of a strip, whose chroma the
// decoder upsamples against the row above it when chroma is subsampled
// vertically, and the numbers of the restart markers, which such a decoder
// expects to start at 0 again.
//
// A plan is made only for a file that is plainly sound and simple: one
// sequential Huffman-coded scan of every component, restart intervals that
// begin rows at least every so often, header segments that follow each
// other without stray bytes, and scan data in which every 0xFF is a stuffed
// zero byte or a restart marker of the expected number, up to the end
// marker, with exactly one interval for every restart interval the frame
// holds. Every other file is decoded whole, as one decoder sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

// After <cstdio> and <cstddef>: jpeglib.h uses FILE and size_t undeclared.
#include <jpeglib.h>

namespace kantero::convert {

struct JpegStrip {
  int64_t dataOffset = 0;  // where the strip's first restart interval begins in the file
  int32_t firstRow = 0;    // the picture row its first MCU row begins at
  int markerPhase = 0;     // the number of its first interval, modulo 8 (the marker numbers)
};

struct JpegStripPlan {
  // The header every strip's decoder reads: the file's segments from its
  // start marker up to and including the scan's header, without the
  // application segments other than JFIF's (APP0) and Adobe's (APP14) and
  // without comments, which do not change the decoding.
  std::vector<uint8_t> header;
  size_t heightAt = 0;  // where the frame's 16-bit height lies in header (big-endian)
  int32_t height = 0;   // the picture's height
  int32_t rowsPerMcuRow = 0;
  // The rows at the top of each strip but the first that the strip's own
  // decoder cannot make exactly (the first row group, when chroma is
  // subsampled vertically) and the decoder of the strip above makes in its
  // place: 0 or the frame's largest vertical sampling factor.
  int32_t handoverRows = 0;
  // In order, top first; strip i covers picture rows strips[i].firstRow up
  // to strips[i + 1].firstRow (the height for the last).
  std::vector<JpegStrip> strips;
};

// Plans strips of about stripMcuRows rows of MCUs (at least one period of
// rows-starting intervals each) for the JPEG file open at fd, whose header
// `cinfo` has read (jpeg_read_header has returned). Reads the file from its
// start with pread, leaving fd's offset as it is. Returns nothing when the
// file is not one of those described above, cannot be read, or would give
// fewer than two strips.
std::optional<JpegStripPlan> planJpegStrips(int fd, const jpeg_decompress_struct& cinfo,
                                            int32_t stripMcuRows);

}  // namespace kantero::convert
