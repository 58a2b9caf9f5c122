// The printer's command language: every byte kantero sends, in one place.
//
// Each command is one block, handed to the printer in one call; the data
// command and its data count as one block. Two-byte parameters go low byte
// first. doc/printer-stream.md describes the stream in prose.
//
//   reset              1B 40             at the start of a job
//   page eject         1B 19 52          at the end of a page
//   compression mode   1B 5F 4D 02       the next data command is PackBits
//   data               1B 5F 57 lo hi    followed by lo + 256 hi bytes of dots
//   line               1B 5F 43          ends one dot row, moves down one row
//   horizontal offset  1B 5F 24 lo hi    then 1B 5F 41 01: the row starts that many dots in
//   vertical offset    1B 5F 59 lo hi    moves down that many dot rows
#pragma once

#include <cstdint>

namespace kantero {

constexpr uint8_t kResetCommand[] = {0x1B, 0x40};
constexpr uint8_t kPageEjectCommand[] = {0x1B, 0x19, 0x52};
constexpr uint8_t kCompressionModeCommand[] = {0x1B, 0x5F, 0x4D, 0x02};
constexpr uint8_t kLineCommand[] = {0x1B, 0x5F, 0x43};
// The second half of the horizontal offset, sent as a block of its own
// after the command with the number.
constexpr uint8_t kHorizontalOffsetSecond[] = {0x1B, 0x5F, 0x41, 0x01};

// The five bytes of a command with a 16-bit number.
constexpr int kCommandWithNumberBytes = 5;
// Bytes before the dots of a data command.
constexpr int kDataCommandHeadBytes = kCommandWithNumberBytes;

// Writes the data command's five head bytes for dataBytes bytes of dots to
// follow, at `at`.
void putDataCommandHead(uint8_t* at, int dataBytes);
// Writes the horizontal offset command's first block (five bytes) at `at`.
void putHorizontalOffset(uint8_t* at, int dots);
// Writes the vertical offset command (five bytes) at `at`.
void putVerticalOffset(uint8_t* at, int rows);

}  // namespace kantero
