// SPDX-License-Identifier: Apache-2.0
// kantero's encoder against the bytes typed here from the printer's command
// list (doc/printer-stream.md): each command, each two-byte number low byte
// first, and a row's blocks with and without a horizontal offset, packed or
// plain.
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/channel.h"
#include "printer/models/models.h"
#include "support/memory_destination.h"

namespace kantero {
namespace {

// "1B 5F 43" -> the three bytes.
std::string bytes(const char* hex) {
  std::string out;
  unsigned value = 0;
  int used = 0;
  while (std::sscanf(hex, "%2x%n", &value, &used) == 1) {
    out += static_cast<char>(value);
    hex += used;
    while (*hex == ' ') ++hex;
  }
  return out;
}

// The blocks the encoder sends through a channel after the printer answered.
struct Sent {
  MemoryDestination printer;
  PrinterEvents events;
  PrinterChannel channel{printer, events, 0};
  RowBuffer buffer;
  const PageEncoder& encoder = kanteroModel().encoder;
  Sent() { channel.prepare(); }
};

std::vector<std::string> typedBlocks(const std::vector<const char*>& hex) {
  std::vector<std::string> out;
  for (const char* block : hex) out.push_back(bytes(block));
  return out;
}

TEST(KanteroEncoder, EachCommandIsItsDocumentedBytes) {
  struct Case {
    const char* name;
    void (*send)(Sent&);
    std::vector<const char*> blocks;
  };
  const Case cases[] = {
      {"reset", [](Sent& s) { s.encoder.startJob(s.channel); }, {"1B 40"}},
      {"page eject", [](Sent& s) { s.encoder.eject(s.channel); }, {"1B 19 52"}},
      {"line", [](Sent& s) { s.encoder.emptyRow(s.channel); }, {"1B 5F 43"}},
      {"vertical offset 256",
       [](Sent& s) { s.encoder.verticalOffset(s.channel, 256); },
       {"1B 5F 59 00 01"}},
      {"vertical offset 1",
       [](Sent& s) { s.encoder.verticalOffset(s.channel, 1); },
       {"1B 5F 59 01 00"}},
      {"vertical offset 3800",
       [](Sent& s) { s.encoder.verticalOffset(s.channel, 3800); },
       {"1B 5F 59 D8 0E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sent sent;
    c.send(sent);
    EXPECT_EQ(sent.printer.blocks, typedBlocks(c.blocks));
  }
  // The data command's head for a row of 2500 dots, 313 bytes: 39 01, low
  // byte first.
  const std::vector<uint8_t> fullRow(313, 0x5A);
  Sent sent;
  sent.encoder.plainRow(sent.channel, fullRow.data(), 2500, sent.buffer);
  ASSERT_EQ(sent.printer.blocks.size(), 2u);
  EXPECT_EQ(sent.printer.blocks[0].substr(0, 5), bytes("1B 5F 57 39 01"));
  EXPECT_EQ(sent.printer.blocks[0].size(), 5u + 313u);
}

TEST(KanteroEncoder, SendsEachRowAsItsDocumentedBlocks) {
  const std::vector<uint8_t> nine = {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x80, 0x80, 0x11};
  struct Case {
    const char* name;
    std::vector<uint8_t> dots;
    int width;
    int offsetX;
    std::vector<const char*> blocks;
  };
  const Case cases[] = {
      {"no offset",
       nine,
       72,
       0,
       {"1B 5F 4D 02", "1B 5F 57 07 00 FC 00 03 FF 80 80 11", "1B 5F 43"}},
      {"offset 300",
       nine,
       72,
       300,
       {"1B 5F 24 2C 01", "1B 5F 41 01", "1B 5F 4D 02", "1B 5F 57 07 00 FC 00 03 FF 80 80 11",
        "1B 5F 43"}},
      {"offset 1",
       {0x80},
       1,
       1,
       {"1B 5F 24 01 00", "1B 5F 41 01", "1B 5F 4D 02", "1B 5F 57 02 00 00 80", "1B 5F 43"}},
      {"offset 256",
       {0x80},
       1,
       256,
       {"1B 5F 24 00 01", "1B 5F 41 01", "1B 5F 4D 02", "1B 5F 57 02 00 00 80", "1B 5F 43"}},
      // Up to 8 dots are one byte, sent as a literal packet of one.
      {"8 dots", {0xA5}, 8, 0, {"1B 5F 4D 02", "1B 5F 57 02 00 00 A5", "1B 5F 43"}},
      // 9 dots are two bytes: the second is sent too.
      {"9 dots", {0xFF, 0x80}, 9, 0, {"1B 5F 4D 02", "1B 5F 57 03 00 01 FF 80", "1B 5F 43"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sent sent;
    sent.encoder.row(sent.channel, c.dots.data(), c.width, c.offsetX, sent.buffer);
    EXPECT_EQ(sent.printer.blocks, typedBlocks(c.blocks));
  }
}

TEST(KanteroEncoder, PlainRowsAndTheVerticalOffsetAreSingleBlocks) {
  Sent sent;
  const uint8_t dots[] = {0xF0, 0x0F, 0xAA};
  sent.encoder.plainRow(sent.channel, dots, 16, sent.buffer);
  sent.encoder.verticalOffset(sent.channel, 300);
  sent.encoder.plainRow(sent.channel, dots, 17, sent.buffer);
  EXPECT_EQ(sent.printer.blocks, typedBlocks({"1B 5F 57 02 00 F0 0F", "1B 5F 43", "1B 5F 59 2C 01",
                                              "1B 5F 57 03 00 F0 0F AA", "1B 5F 43"}));
}

}  // namespace
}  // namespace kantero
