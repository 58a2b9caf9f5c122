#include "printer/raster_line.h"

#include "printer/commands.h"
#include "printer/pack_bits.h"

namespace kantero {

void RasterLine::send(PrinterChannel& channel, const uint8_t* dots, int width, int offsetX) {
  if (offsetX > 0) {
    putHorizontalOffset(command_, offsetX);
    channel.sendBlock(command_, kCommandWithNumberBytes);
    channel.sendBlock(kHorizontalOffsetSecond, sizeof kHorizontalOffsetSecond);
  }
  channel.sendBlock(kCompressionModeCommand, sizeof kCompressionModeCommand);
  const int packed = packRow(dots, (width + 7) / 8, command_ + kDataCommandHeadBytes);
  putDataCommandHead(command_, packed);
  channel.sendBlock(command_, kDataCommandHeadBytes + packed);
  sendLineCommand(channel);
}

void RasterLine::sendPlain(PrinterChannel& channel, uint8_t* block, int rowBytes) {
  putDataCommandHead(block, rowBytes);
  channel.sendBlock(block, kDataCommandHeadBytes + rowBytes);
  sendLineCommand(channel);
}

void sendVerticalOffset(PrinterChannel& channel, int rows) {
  uint8_t command[kCommandWithNumberBytes];
  putVerticalOffset(command, rows);
  channel.sendBlock(command, sizeof command);
}

void sendLineCommand(PrinterChannel& channel) {
  channel.sendBlock(kLineCommand, sizeof kLineCommand);
}

}  // namespace kantero
