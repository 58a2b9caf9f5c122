#include "printer/commands.h"

#include "common/byte_order.h"

namespace kantero {
namespace {

void putCommandWithNumber(uint8_t* at, uint8_t letter, int number) {
  at[0] = 0x1B;
  at[1] = 0x5F;
  at[2] = letter;
  putLittle16(at + 3, number);
}

}  // namespace

void putDataCommandHead(uint8_t* at, int dataBytes) { putCommandWithNumber(at, 0x57, dataBytes); }
void putHorizontalOffset(uint8_t* at, int dots) { putCommandWithNumber(at, 0x24, dots); }
void putVerticalOffset(uint8_t* at, int rows) { putCommandWithNumber(at, 0x59, rows); }

}  // namespace kantero
