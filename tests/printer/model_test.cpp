// SPDX-License-Identifier: Apache-2.0
// kantero's printer model: its papers, resolutions and largest page as
// the program's documentation gives them (typed here, not taken from the
// model), and its encoder's commands, block by block, against the bytes of
// doc/printer-stream.md (support/printer_commands.h).
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/channel.h"
#include "printer/models/models.h"
#include "support/bytes.h"
#include "support/memory_destination.h"
#include "support/printer_commands.h"

namespace kantero {
namespace {

using testing::Bytes;

TEST(KanteroModel, PapersResolutionsAndLargestPageAreThoseOfTheDocumentation) {
  struct PaperRow {
    const char* name;
    int width, height;
    const char* pwg;
    int sheetWidth, sheetHeight;  // points; 0 for a custom size
  };
  // -p 0..6, as the README's table gives them, then the driver's US Letter
  // and A5 (the largest area in whole hundreds of dots that keeps at least
  // 9.5 points at the sides and 46 above and below at 300 dpi); the sheets
  // as the PPD standard sizes give them.
  const PaperRow expected[] = {
      {"A4", 2400, 3100, "iso_a4_210x297mm", 595, 842},
      {"Paper1", 2500, 2900, nullptr, 0, 0},
      {"Paper2", 2500, 3800, nullptr, 0, 0},
      {"B5", 2000, 2600, "jis_b5_182x257mm", 516, 729},
      {"Paper4", 2500, 800, nullptr, 0, 0},
      {"Postcard", 1100, 1300, "jpn_hagaki_100x148mm", 284, 419},
      {"PostcardRotated", 1600, 800, "jpn_hagaki_100x148mm", 419, 284},
      {"Letter", 2400, 2900, "na_letter_8.5x11in", 612, 792},
      {"A5", 1600, 2000, "iso_a5_148x210mm", 420, 595},
  };
  const PrinterModel& model = kanteroModel();
  ASSERT_EQ(model.papers.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("paper " + std::to_string(i));
    const Paper& paper = model.papers[i];
    EXPECT_STREQ(paper.name, expected[i].name);
    EXPECT_EQ(paper.widthDots, expected[i].width);
    EXPECT_EQ(paper.heightDots, expected[i].height);
    EXPECT_EQ(paper.pwgName == nullptr ? std::string() : paper.pwgName,
              expected[i].pwg == nullptr ? std::string() : expected[i].pwg);
    EXPECT_EQ(paper.sheetWidthPoints, expected[i].sheetWidth);
    EXPECT_EQ(paper.sheetHeightPoints, expected[i].sheetHeight);
  }
  EXPECT_EQ(std::vector<int>(model.resolutions.begin(), model.resolutions.end()),
            (std::vector<int>{300, 360}));
  EXPECT_EQ(model.maxColumns, 2500);
  EXPECT_EQ(model.maxRows, 3800);
}

// Each command of the encoder goes out as the blocks the stream document
// names, one call each.
TEST(KanteroModel, EncoderSendsEachCommandAsItsOwnBlock) {
  using testing::dataCommand;
  using testing::kCompression;
  using testing::kLineEnd;
  const std::string secondOffset("\x1b\x5f\x41\x01", 4);
  const Bytes dots = {0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x12};  // 41 dots
  struct Case {
    const char* name;
    void (*send)(const PageEncoder&, PrinterChannel&, const Bytes&, RowBuffer&);
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      {"start of job",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes&, RowBuffer&) { e.startJob(c); },
       {testing::kReset}},
      {"vertical offset of 300 rows",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes&, RowBuffer&) {
         e.verticalOffset(c, 300);
       },
       {testing::verticalOffset(300)}},
      {"row at the left edge",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes& d, RowBuffer& b) {
         e.row(c, d.data(), 41, 0, b);
       },
       {kCompression, dataCommand(testing::packBits(dots)), kLineEnd}},
      {"row 1000 dots in",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes& d, RowBuffer& b) {
         e.row(c, d.data(), 41, 1000, b);
       },
       {testing::horizontalOffset(1000).substr(0, 5), secondOffset, kCompression,
        dataCommand(testing::packBits(dots)), kLineEnd}},
      {"row 0 dots wide",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes& d, RowBuffer& b) {
         e.row(c, d.data(), 0, 0, b);
       },
       {kCompression, dataCommand(""), kLineEnd}},
      {"plain row",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes& d, RowBuffer& b) {
         e.plainRow(c, d.data(), 41, b);
       },
       {dataCommand(testing::bytesOf(dots)), kLineEnd}},
      {"empty row",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes&, RowBuffer&) { e.emptyRow(c); },
       {kLineEnd}},
      {"eject",
       [](const PageEncoder& e, PrinterChannel& c, const Bytes&, RowBuffer&) { e.eject(c); },
       {testing::kEject}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDestination printer;
    PrinterEvents events;
    PrinterChannel channel(printer, events, 0);
    channel.prepare();
    RowBuffer buffer;
    c.send(kanteroModel().encoder, channel, dots, buffer);
    EXPECT_EQ(printer.blocks, c.blocks);
    // The eject lets the channel finish the page; nothing else does.
    EXPECT_EQ(printer.pagesFinished, std::string(c.name) == "eject" ? 1 : 0);
  }
}

}  // namespace
}  // namespace kantero
