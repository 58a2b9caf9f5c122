// SPDX-License-Identifier: Apache-2.0
// kantero's own printer: a raster printer of the PC-98 era that takes rows
// of dots in ESC _ commands, at the pitch of its head (300 or 360 dpi; it
// takes no command for the resolution). Its command language, every byte
// kantero sends (doc/printer-stream.md describes the stream in prose):
//
//   reset              1B 40             at the start of a job
//   page eject         1B 19 52          at the end of a page
//   compression mode   1B 5F 4D 02       the next data command is PackBits
//   data               1B 5F 57 lo hi    followed by lo + 256 hi bytes of dots
//   line               1B 5F 43          ends one dot row, moves down one row
//   horizontal offset  1B 5F 24 lo hi    then 1B 5F 41 01: the row starts that many dots in
//   vertical offset    1B 5F 59 lo hi    moves down that many dot rows
//
// Each command is one block; the data command and its data count as one.
// Two-byte parameters go low byte first.
#include <cstring>

#include "common/byte_order.h"
#include "printer/models/models.h"
#include "printer/pack_bits.h"

namespace kantero {
namespace {

constexpr uint8_t kResetCommand[] = {0x1B, 0x40};
constexpr uint8_t kPageEjectCommand[] = {0x1B, 0x19, 0x52};
constexpr uint8_t kCompressionModeCommand[] = {0x1B, 0x5F, 0x4D, 0x02};
constexpr uint8_t kLineCommand[] = {0x1B, 0x5F, 0x43};
// The second half of the horizontal offset, sent as a block of its own
// after the command with the number.
constexpr uint8_t kHorizontalOffsetSecond[] = {0x1B, 0x5F, 0x41, 0x01};

// The five bytes of a command with a 16-bit number; the data command's
// head is one of them.
constexpr int kCommandWithNumberBytes = 5;
constexpr uint8_t kDataLetter = 0x57;
constexpr uint8_t kHorizontalOffsetLetter = 0x24;
constexpr uint8_t kVerticalOffsetLetter = 0x59;

constexpr int kMaxColumns = 2500;
constexpr int kMaxRows = 3800;
static_assert(kMaxColumns <= kMaxModelColumns && kMaxRows <= kMaxModelRows);
// The data command's head and a packed row, which PackBits may make up to
// 1 + n / 127 bytes longer than the row, fit the row buffer.
static_assert(kCommandWithNumberBytes + kMaxModelRowBytes + 1 + kMaxModelRowBytes / 127 <=
              RowBuffer::kBytes);

void putCommandWithNumber(uint8_t* at, uint8_t letter, int number) {
  at[0] = 0x1B;
  at[1] = 0x5F;
  at[2] = letter;
  putLittle16(at + 3, number);
}

class KanteroEncoder final : public PageEncoder {
 public:
  void startJob(PrinterChannel& channel) const override {
    channel.sendBlock(kResetCommand, sizeof kResetCommand);
  }

  void verticalOffset(PrinterChannel& channel, int rows) const override {
    uint8_t command[kCommandWithNumberBytes];
    putCommandWithNumber(command, kVerticalOffsetLetter, rows);
    channel.sendBlock(command, sizeof command);
  }

  // The horizontal offset (when the row starts to the right of the edge),
  // the compression mode, the packed dots in one data command, the line.
  void row(PrinterChannel& channel, const uint8_t* dots, int width, int offsetX,
           RowBuffer& buffer) const override {
    uint8_t* block = buffer.bytes;
    if (offsetX > 0) {
      putCommandWithNumber(block, kHorizontalOffsetLetter, offsetX);
      channel.sendBlock(block, kCommandWithNumberBytes);
      channel.sendBlock(kHorizontalOffsetSecond, sizeof kHorizontalOffsetSecond);
    }
    channel.sendBlock(kCompressionModeCommand, sizeof kCompressionModeCommand);
    const int packed = packRow(dots, (width + 7) / 8, block + kCommandWithNumberBytes);
    putCommandWithNumber(block, kDataLetter, packed);
    channel.sendBlock(block, kCommandWithNumberBytes + packed);
    emptyRow(channel);
  }

  // The data command and the line; the printer takes plain data after the
  // reset until a compression mode command comes.
  void plainRow(PrinterChannel& channel, const uint8_t* dots, int width,
                RowBuffer& buffer) const override {
    const int rowBytes = (width + 7) / 8;
    std::memcpy(buffer.bytes + kCommandWithNumberBytes, dots, static_cast<size_t>(rowBytes));
    putCommandWithNumber(buffer.bytes, kDataLetter, rowBytes);
    channel.sendBlock(buffer.bytes, kCommandWithNumberBytes + rowBytes);
    emptyRow(channel);
  }

  void emptyRow(PrinterChannel& channel) const override {
    channel.sendBlock(kLineCommand, sizeof kLineCommand);
  }

  void eject(PrinterChannel& channel) const override {
    channel.sendBlock(kPageEjectCommand, sizeof kPageEjectCommand);
    channel.finishPage();
  }
};

constexpr int kResolutions[] = {300, 360};

// The papers of -p, in its order (0..6), then the standard sheets that the
// driver and the printer application offer besides (-p does not reach
// them). The standard sheets in points are those PPD files give them; the
// long-edge postcard is the same medium fed turned. The sheets after the
// -p papers get the largest printable area in whole hundreds of dots that
// keeps the margins every -p paper has at 300 dpi (at least 9.5 points at
// the sides, 46 above and below), within the widest row and the longest
// page: US Letter's 2550 x 3300 dots give 2400 x 2900, A5's 1750 x 2479
// give 1600 x 2000.
constexpr Paper kPapers[] = {
    {"A4", "A4", "iso_a4_210x297mm", 2400, 3100, 595, 842},
    {"Paper1", "Paper 1 (2500 x 2900 dots)", nullptr, 2500, 2900, 0, 0},
    {"Paper2", "Paper 2 (2500 x 3800 dots)", nullptr, 2500, 3800, 0, 0},
    {"B5", "JIS B5", "jis_b5_182x257mm", 2000, 2600, 516, 729},
    {"Paper4", "Paper 4 (2500 x 800 dots)", nullptr, 2500, 800, 0, 0},
    {"Postcard", "Postcard", "jpn_hagaki_100x148mm", 1100, 1300, 284, 419},
    {"PostcardRotated", "Postcard Long Edge", "jpn_hagaki_100x148mm", 1600, 800, 419, 284},
    {"Letter", "US Letter", "na_letter_8.5x11in", 2400, 2900, 612, 792},
    {"A5", "A5", "iso_a5_148x210mm", 1600, 2000, 420, 595},
};

const KanteroEncoder kEncoder;
const PrinterModel kModel{"Kantero", kResolutions, kMaxColumns, kMaxRows, kPapers, kEncoder};

}  // namespace

const PrinterModel& kanteroModel() { return kModel; }

}  // namespace kantero
