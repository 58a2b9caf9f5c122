// One row of dots as the printer takes it: the raster line.
//
// A raster line is the horizontal offset (when the row starts to the right
// of the paper's edge), the compression mode, the PackBits-packed dots in
// one data command, and the line command, each as one block. The packing
// happens in a command buffer of the RasterLine's own.
#pragma once

#include <cstdint>

#include "common/page_limits.h"
#include "printer/channel.h"
#include "printer/commands.h"

namespace kantero {

class RasterLine {
 public:
  // Sends one raster line for dots[0 .. (width+7)/8 - 1] (width 1..
  // kMaxColumns), offsetX dots in when offsetX > 0.
  void send(PrinterChannel& channel, const uint8_t* dots, int width, int offsetX);

  // Sends the data and line commands of one row as it is, uncompressed:
  // block holds kDataCommandHeadBytes free bytes, then the row's bytes.
  // The data command's head is written into it.
  static void sendPlain(PrinterChannel& channel, uint8_t* block, int rowBytes);

 private:
  // The data command's head and the packed row, which PackBits may make up
  // to 1 + n / 127 bytes longer than the row.
  uint8_t command_[kDataCommandHeadBytes + kMaxRowBytes + 1 + kMaxRowBytes / 127];
};

// Sends the vertical offset command for `rows` dot rows.
void sendVerticalOffset(PrinterChannel& channel, int rows);

// Sends the line command, which ends one dot row.
void sendLineCommand(PrinterChannel& channel);

}  // namespace kantero
