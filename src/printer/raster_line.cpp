#include "printer/raster_line.h"

#include <cstring>

#include "common/state.h"
#include "halftone/dither.h"
#include "printer/channel.h"

namespace kantero {
namespace {

constexpr uint8_t kCompressionMode[] = {0x1B, 0x5F, 0x4D, 0x02};
constexpr uint8_t kOffsetSecond[] = {0x1B, 0x5F, 0x41, 0x01};
constexpr uint8_t kLine[] = {0x1B, 0x5F, 0x43};
constexpr int kMaxPacket = 127;

// Writes count bytes from source as literal packets of at most 127 bytes.
uint8_t* putLiterals(const uint8_t* source, int count, uint8_t* out) {
  while (count > 0) {
    int piece = count > kMaxPacket ? kMaxPacket : count;
    *out++ = static_cast<uint8_t>(piece - 1);
    std::memcpy(out, source, static_cast<size_t>(piece));
    out += piece;
    source += piece;
    count -= piece;
  }
  return out;
}

// Writes a run of `length` copies of b as repeat packets of 127 copies and
// one last packet of 1 to 127.
uint8_t* putRun(uint8_t b, int length, uint8_t* out) {
  while (length > kMaxPacket) {
    *out++ = 0x82;
    *out++ = b;
    length -= kMaxPacket;
  }
  *out++ = static_cast<uint8_t>(1 - length);
  *out++ = b;
  return out;
}

// Puts a five-byte command with a 16-bit parameter, low byte first.
void putCommandWithValue(uint8_t* block, uint8_t letter, int value) {
  block[0] = 0x1B;
  block[1] = 0x5F;
  block[2] = letter;
  block[3] = static_cast<uint8_t>(value & 0xFF);
  block[4] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

int16_t packRow(const uint8_t* source, int16_t count, uint8_t* destination) {
  uint8_t* out = destination;
  int literalStart = 0;
  int i = 0;
  // Only positions with two more bytes behind them can start a run.
  while (i + 2 < count) {
    uint8_t b = source[i];
    if (source[i + 1] != b) {
      i += 1;
      continue;
    }
    if (source[i + 2] != b) {
      i += 2;
      continue;
    }
    out = putLiterals(source + literalStart, i - literalStart, out);
    int end = i + 3;
    while (end < count && source[end] == b) ++end;
    out = putRun(b, end - i, out);
    i = literalStart = end;
  }
  out = putLiterals(source + literalStart, count - literalStart, out);
  return static_cast<int16_t>(out - destination);
}

void printRasterLine(int16_t row) {
  const RunSettings& run = state.run;
  uint8_t* command = state.commandBuffer;
  if (run.offsetX > 0) {
    putCommandWithValue(command, 0x24, run.offsetX);
    sendBlock(5, command);
    sendBlock(sizeof kOffsetSecond, kOffsetSecond);
  }
  sendBlock(sizeof kCompressionMode, kCompressionMode);
  halftoneRow(row);
  int16_t n = packRow(state.dotRow, static_cast<int16_t>((run.printWidth + 7) / 8), command + 5);
  putCommandWithValue(command, 0x57, n);
  sendBlock(static_cast<int16_t>(n + 5), command);
  sendLineCommand();
}

void sendVerticalOffset(int16_t rows) {
  uint8_t command[5];
  putCommandWithValue(command, 0x59, rows);
  sendBlock(sizeof command, command);
}

void sendLineCommand() { sendBlock(sizeof kLine, kLine); }

}  // namespace kantero
