// SPDX-License-Identifier: Apache-2.0
// The stream reader on hand-made streams: the pages it rebuilds, the
// summary it counts, and the offset and reason of every stream it refuses.
#include "stream_reader.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "stream_bytes.h"

namespace kantero::view {
namespace {

using testing::bytes;
using testing::collect;
using testing::collectInPieces;
using testing::data;
using testing::describe;
using testing::eject;
using testing::line;
using testing::offsetX;
using testing::offsetY;
using testing::packBitsMode;
using testing::picture;
using testing::repeat;
using testing::reset;
using testing::StreamBytes;

// One stream that must give exactly one ejected page, with that page drawn out as text. The same
// cases are read again in small pieces by ReadsAlikeInPiecesOfAnySize, so a case added here is
// also tested against cuts between reads.
struct PageCase {
  // Becomes the name of the test, so it must be unique in its list and keep to letters, digits and
  // underscores, as GoogleTest demands of parameter names.
  const char* name;
  StreamBytes stream;
  int32_t width;
  // One string per dot row, each as long as width, since the dot check reads the strings by x up
  // to the page's width.
  std::vector<std::string> rows;  // '#' ink, '.' paper
};

class OnePage : public ::testing::TestWithParam<PageCase> {};

// Compares the page with the drawing in two independent ways, once as a rendered picture and once
// dot by dot, then holds the ink counters against the dots counted here.
TEST_P(OnePage, RebuildsThePage) {
  const PageCase& c = GetParam();
  testing::Collected got = collect(c.stream);
  ASSERT_FALSE(got.summary.error) << got.summary.error->message;
  // Asserted rather than expected, because the next step takes page 0 and would read past an empty
  // vector.
  ASSERT_EQ(got.pages.size(), 1u);
  const Page& page = got.pages[0];
  EXPECT_TRUE(page.ejected());
  EXPECT_EQ(page.width(), c.width);
  EXPECT_EQ(page.height(), static_cast<int32_t>(c.rows.size()));
  EXPECT_EQ(picture(page), c.rows);
  // dot() must tell the same as the drawn rows, and nothing outside them.
  int64_t inked = 0;
  for (int32_t y = 0; y < page.height(); ++y) {
    // Goes one column past either edge: on a page 16 dots wide x runs from -1 to 16, and both ends
    // must read as paper. The range test in drawn comes first so that the string is never indexed
    // with those two values.
    for (int32_t x = -1; x <= page.width(); ++x) {
      bool drawn = x >= 0 && x < page.width() && c.rows[static_cast<size_t>(y)][x] == '#';
      EXPECT_EQ(page.dot(x, y), drawn) << "dot " << x << ", " << y;
      inked += drawn;
    }
  }
  // With a single page in the stream, the page's own count and the summary's total must both equal
  // the '#' signs found in the loop.
  EXPECT_EQ(page.inkedDots(), inked);
  EXPECT_EQ(got.summary.inkedDots, inked);
  EXPECT_EQ(got.summary.rows, page.height());
}

// The highest bit of a byte is the leftmost dot, so 80 01 draws ink at dots 0 and 15. A row's
// width is its offset plus 8 dots per byte: offset 5 with FF 81 gives 5 + 16 = 21 dots, and the
// page takes its widest row, with narrower rows filled up with paper. In PackBits, FE F0 is three
// copies of F0 and 00 0F a literal of one byte, which makes 4 bytes or 32 dots. A row without data
// bytes adds height but no width, whatever its offset.
const PageCase kPageCases[] = {
    PageCase{"PlainBytesBeforeAnyCompressionMode",
             reset() + data({0x80, 0x01}) + line() + eject(),
             16,
             {"#..............#"}},
    PageCase{"PackBitsAfterTheCompressionMode",
             reset() + packBitsMode() + data({0xFE, 0xF0, 0x00, 0x0F}) + line() + eject(),
             32,
             {"####....####....####........####"}},
    PageCase{"CompressionHoldsForLaterRowsUntilTheReset",
             reset() + packBitsMode() + data({0xFF, 0xAA}) + line() + data({0x01, 0xC3, 0x3C}) +
                 line() + reset() + data({0xFF, 0xAA}) + line() + eject(),
             16,
             {"#.#.#.#.#.#.#.#.", "##....##..####..", "#########.#.#.#."}},
    PageCase{"LineWithoutDataIsABlankRow",
             reset() + data({0xFF}) + line() + line() + data({0x81}) + line() + eject(),
             8,
             {"########", "........", "#......#"}},
    PageCase{"HorizontalOffsetPlacesOnlyItsOwnRow",
             reset() + offsetX(3) + data({0xFF}) + line() + data({0xFF}) + line() + eject(),
             11,
             {"...########", "########..."}},
    PageCase{"OffsetOffTheByteGridSpreadsEveryByte",
             reset() + offsetX(5) + data({0xFF, 0x81}) + line() + eject(),
             21,
             {".....#########......#"}},
    PageCase{"OffsetCountsIntoThePageWidth",
             reset() + offsetX(16) + data({0x80}) + line() + data({0xFF, 0xFF}) + line() + eject(),
             24,
             {"................#.......", "################........"}},
    PageCase{"VerticalOffsetAddsBlankRows",
             reset() + offsetY(2) + data({0x0F}) + line() + eject(),
             8,
             {"........", "........", "....####"}},
    PageCase{"DataCommandsBeforeOneLineContinueTheRow",
             reset() + data({0xF0}) + data({0x0F}) + line() + eject(),
             16,
             {"####........####"}},
    PageCase{"PackBitsRowsAcrossTwoDataCommands",
             reset() + packBitsMode() + data({0xFF, 0x00}) + data({0x00, 0xFF}) + line() + eject(),
             24,
             {"................########"}},
    PageCase{"DataPendingAtThePageEjectIsTheLastRow",
             reset() + data({0xC0}) + line() + data({0x03}) + eject(),
             8,
             {"##......", "......##"}},
    PageCase{"EmptyDataCommandAddsARowButNoWidth",
             reset() + offsetX(40) + data({}) + line() + data({0x80}) + line() + eject(),
             8,
             {"........", "#......."}},
    PageCase{"ResetForgetsOffsetAndModeButKeepsTheRows",
             reset() + packBitsMode() + data({0xFF, 0x55}) + line() + offsetX(8) + reset() +
                 data({0xFF}) + line() + eject(),
             16,
             {".#.#.#.#.#.#.#.#", "########........"}},
};

INSTANTIATE_TEST_SUITE_P(Streams, OnePage, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& param) {
                           return std::string(param.param.name);
                         });

// A PackBits data block and the bytes it must unpack to, for one dot row. Comparing bytes instead
// of pictures also pins down the row's length, which a picture padded to the page width would
// hide.
struct PackBitsCase {
  const char* name;
  StreamBytes packets;
  StreamBytes row;
};

class PackBitsRow : public ::testing::TestWithParam<PackBitsCase> {};

TEST_P(PackBitsRow, DecodesToTheRowBytes) {
  const PackBitsCase& c = GetParam();
  // Each case is wrapped in a minimal stream of reset, mode, one data command, line and eject, so
  // only the packets differ between the cases.
  testing::Collected got = collect(reset() + packBitsMode() + data(c.packets) + line() + eject());
  ASSERT_FALSE(got.summary.error) << got.summary.error->message;
  ASSERT_EQ(got.pages.size(), 1u);
  const Page& page = got.pages[0];
  // Row 0 is read next, so it has to exist. The line command makes it a row even for the empty
  // data block, where its length is 0.
  ASSERT_EQ(page.height(), 1);
  EXPECT_EQ(StreamBytes(reinterpret_cast<const char*>(page.rowData(0)), page.row(0).length), c.row);
}

// Gives count bytes that rise by one from the given start, so that a lost, doubled or swapped byte
// in a literal shows up. counting(0, 128) runs from 00 to 7F.
StreamBytes counting(int from, size_t count) {
  StreamBytes out;
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<char>(from + static_cast<int>(i)));
  return out;
}

// A header n from 00 to 7F copies the next n + 1 bytes, one from 81 to FF repeats the next byte
// 257 - n times, and 80 does nothing. So 82 gives 257 - 130 = 127 copies and D3 gives 46, which
// makes the blank row 127 + 127 + 46 = 300 bytes, or 2400 dots. The case of exactly 400 bytes sums
// 3 x 128 + 16 and sits right on the row limit; BadStream holds its counterparts just beyond it.
INSTANTIATE_TEST_SUITE_P(
    Packets, PackBitsRow,
    ::testing::Values(
        PackBitsCase{"Literal7FTakes128Bytes", bytes({0x7F}) + counting(0, 128), counting(0, 128)},
        PackBitsCase{"Repeat81Gives128Copies", bytes({0x81, 0x5A}), repeat(0x5A, 128)},
        PackBitsCase{"Repeat82Gives127AndFFGives2", bytes({0x82, 0x01, 0xFF, 0x02}),
                     repeat(0x01, 127) + repeat(0x02, 2)},
        PackBitsCase{"Header80IsSkippedAnywhere",
                     bytes({0x80, 0x00, 0x33, 0x80, 0x80, 0xFE, 0x44, 0x80}),
                     bytes({0x33, 0x44, 0x44, 0x44})},
        PackBitsCase{"ByteValue80InsideALiteralIsData",
                     bytes({0xFC, 0x00, 0x03, 0xFF, 0x80, 0x80, 0x11}),
                     repeat(0x00, 5) + bytes({0xFF, 0x80, 0x80, 0x11})},
        PackBitsCase{"BlankRowOf2400Dots", bytes({0x82, 0x00, 0x82, 0x00, 0xD3, 0x00}),
                     repeat(0x00, 300)},
        PackBitsCase{"FullRowOf2500Dots", bytes({0x82, 0xFF, 0x82, 0xFF, 0xC7, 0xFF, 0x00, 0xF0}),
                     repeat(0xFF, 312) + bytes({0xF0})},
        PackBitsCase{"Exactly400BytesFit",
                     bytes({0x81, 0x11, 0x81, 0x22, 0x81, 0x33, 0x0F}) + counting(1, 16),
                     repeat(0x11, 128) + repeat(0x22, 128) + repeat(0x33, 128) + counting(1, 16)},
        PackBitsCase{"EmptyDataBlock", StreamBytes(), StreamBytes()}),
    [](const ::testing::TestParamInfo<PackBitsCase>& param) {
      return std::string(param.param.name);
    });

TEST(StreamReader, PlainRowOf400BytesAndPageOf65536RowsFit) {
  // Reaches both limits at once without passing them: 65534 blank rows, the row of 400 bytes
  // closed by the first line command, and a blank row from the second make 65536. The width is 400
  // x 8 = 3200 dots.
  StreamBytes full = reset() + data(repeat(0xFF, 400)) + offsetY(65534) + line() + line() + eject();
  testing::Collected got = collect(full);
  ASSERT_FALSE(got.summary.error) << got.summary.error->message;
  ASSERT_EQ(got.pages.size(), 1u);
  EXPECT_EQ(got.pages[0].height(), 65536);
  EXPECT_EQ(got.pages[0].width(), 3200);
  EXPECT_EQ(got.pages[0].row(65535).length, 0);
  // The row with data was still open when the vertical offset came, so
  // the blank rows stand before it.
  EXPECT_EQ(got.pages[0].row(65534).length, 400);
}

// Three pages of different shape, the middle one without any data. It exists only through its
// vertical offset, so it has 3 rows and a width of 0. The summary adds the rows of the pages up, 1
// + 3 + 2 = 6.
TEST(StreamReader, HandsOverEveryPageInOrder) {
  StreamBytes stream = reset() + data({0xFF}) + line() + eject() +        // 8 x 1
                       reset() + packBitsMode() + offsetY(3) + eject() +  // blank, 0 x 3
                       // The compression mode holds across the page eject.
                       data({0x01, 0xAA, 0x55}) + line() + line() + eject();  // 16 x 2
  testing::Collected got = collect(stream);
  ASSERT_FALSE(got.summary.error) << got.summary.error->message;
  ASSERT_EQ(got.pages.size(), 3u);
  EXPECT_EQ(got.summary.pages, 3);
  EXPECT_EQ(got.summary.rows, 6);
  EXPECT_EQ(picture(got.pages[0]), std::vector<std::string>{"########"});
  EXPECT_EQ(got.pages[1].width(), 0);
  EXPECT_EQ(got.pages[1].height(), 3);
  EXPECT_EQ(picture(got.pages[2]),
            (std::vector<std::string>{"#.#.#.#..#.#.#.#", "................"}));
  for (const Page& page : got.pages) EXPECT_TRUE(page.ejected());

  // A sink that wants one page stops the reading there.
  testing::Collected first = collect(stream, 1);
  EXPECT_EQ(first.pages.size(), 1u);
  EXPECT_EQ(first.summary.pages, 1);
  EXPECT_FALSE(first.summary.error);
}

// Builds the stream step by step so that the place of its largest block can be noted on the way.
// The ink is chosen to be easy to add up: FF FF 0F has 8 + 8 + 4 = 20 dots, four copies of FF have
// 32, and 127 bytes of 01 have one each.
TEST(StreamReader, SummaryCountsEveryCommandAndTheLargestBlock) {
  StreamBytes stream = reset() + data({0xFF, 0xFF, 0x0F}) + line();       // plain, 20 dots
  stream += packBitsMode() + offsetX(300) + data({0xFD, 0xFF}) + line();  // 32 dots
  stream += offsetY(5) + packBitsMode();
  // Has to be taken before the data command is appended, because the summary reports where the
  // command starts and not where its bytes do.
  size_t largestAt = stream.size();
  stream += data(bytes({0x7E}) + repeat(0x01, 127)) + line() + eject();  // 127 dots
  testing::Collected got = collect(stream);
  ASSERT_FALSE(got.summary.error) << got.summary.error->message;
  const CommandCounts& c = got.summary.commands;
  EXPECT_EQ(c.reset, 1);
  // The single offsetX call counts once under each of these two, since the helper writes a pair of
  // commands: 1B 5F 24 with the offset in two bytes, then 1B 5F 41 01. Together they take 9 bytes,
  // which the offsets expected in the bounded cases rely on.
  EXPECT_EQ(c.horizontalOffset, 1);
  EXPECT_EQ(c.horizontalOffsetSecond, 1);
  EXPECT_EQ(c.compressionMode, 2);
  EXPECT_EQ(c.plainData, 1);
  EXPECT_EQ(c.packedData, 2);
  EXPECT_EQ(c.line, 3);
  EXPECT_EQ(c.verticalOffset, 1);
  EXPECT_EQ(c.pageEject, 1);
  EXPECT_EQ(got.summary.pages, 1);
  // Two drawn rows, 5 blank ones from the vertical offset, and the last drawn row.
  EXPECT_EQ(got.summary.rows, 8);
  EXPECT_EQ(got.summary.inkedDots, 20 + 32 + 127);
  // The size covers the whole command: 5 header bytes, then 128 bytes of packets, which are the
  // header 7E and its 127 literal bytes.
  EXPECT_EQ(got.summary.largestDataBlock, 5 + 128);
  EXPECT_EQ(got.summary.largestDataBlockOffset, largestAt);
  ASSERT_EQ(got.pages.size(), 1u);
  EXPECT_EQ(got.pages[0].width(), 8 * 127);  // wider than 300 + 8 * 4
  EXPECT_EQ(got.pages[0].height(), 8);
}

// A stream that must be refused for what it holds, with the place and the wording of the error.
// These streams too are read again in pieces by ReadsAlikeInPiecesOfAnySize.
struct BadCase {
  const char* name;
  StreamBytes stream;
  // Where the fault is reported: the first byte of the command that cannot be carried out, the
  // header byte of a PackBits packet, or the stream's length when it stops between commands with a
  // page still open or none found.
  size_t offset;
  const char* message;  // a part of the message that must be there
};

class BadStream : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadStream, IsRefusedAtTheOffsetWithTheReason) {
  const BadCase& c = GetParam();
  testing::Collected got = collect(c.stream);
  ASSERT_TRUE(got.summary.error);
  EXPECT_EQ(got.summary.error->offset, c.offset);
  // Only a part is looked for, so the wording around it may change without breaking the case. On
  // failure the full message is printed.
  EXPECT_NE(got.summary.error->message.find(c.message), std::string::npos)
      << got.summary.error->message;
  // A fault of the stream itself, not a bound the caller set.
  EXPECT_FALSE(got.summary.error->bound);
  // Pages may be handed over before the error or unfinished along with it, and the row limit has
  // to hold for those as well.
  for (const Page& page : got.pages) EXPECT_LE(page.height(), kMaxPageRows);
}

const StreamBytes kPage = reset() + data({0xFF}) + line() + eject();  // 14 bytes

// The offsets are written as sums of command lengths. In PackBitsDecodingPast400Bytes, 2 + 4 + 5 +
// 6 is the reset, the mode, the data header and three whole packets, so it points at the fourth
// packet, the one that takes the row from 384 to 512 bytes. Plain data that overflows is reported
// at its command instead: 2 + 205 is the second data command, after one of 5 + 200 bytes. A
// command cut short is reported where it starts, while a page without its eject is reported at the
// end of the stream.
const BadCase kBadCases[] = {
    BadCase{"ByteThatStartsNoCommand", reset() + bytes({0x11}) + eject(), 2,
            "expected ESC (1B) to start a command, found 11"},
    BadCase{"ProbeByteInFront", bytes({0x11}) + kPage, 0, "found 11"},
    BadCase{"UnknownEscCommand", reset() + bytes({0x1B, 0x2A}) + eject(), 2,
            "unknown command 1B 2A"},
    BadCase{"UnknownRasterCommand", reset() + bytes({0x1B, 0x5F, 0x5A, 0x00}), 2,
            "unknown command 1B 5F 5A"},
    BadCase{"SecondOffsetCommandWithAnotherParameter",
            reset() + bytes({0x1B, 0x5F, 0x41, 0x00}) + eject(), 2,
            "expected 01 after 1B 5F 41, found 00"},
    BadCase{"CompressionModeOtherThanPackBits", reset() + bytes({0x1B, 0x5F, 0x4D, 0x01}) + eject(),
            2, "expected 02 (PackBits) after the compression mode 1B 5F 4D, found 01"},
    BadCase{"PageEjectWithAWrongThirdByte", reset() + bytes({0x1B, 0x19, 0x51}), 2,
            "expected 52 after 1B 19"},
    BadCase{"StreamEndsAfterEsc", reset() + bytes({0x1B}), 2,
            "ends inside the command after ESC (1B): expected 2 bytes, found 1"},
    BadCase{"StreamEndsAfter1B5F", reset() + bytes({0x1B, 0x5F}), 2,
            "ends inside the raster command 1B 5F"},
    BadCase{"StreamEndsInsideThePageEject", kPage + bytes({0x1B, 0x19}), 14,
            "ends inside the page eject"},
    BadCase{"StreamEndsInsideTheHorizontalOffset", reset() + bytes({0x1B, 0x5F, 0x24, 0x2C}), 2,
            "ends inside the horizontal offset 1B 5F 24 lo hi: expected 5 bytes, found 4"},
    BadCase{"StreamEndsInsideTheVerticalOffset", reset() + bytes({0x1B, 0x5F, 0x59}), 2,
            "ends inside the vertical offset"},
    BadCase{"StreamEndsInsideTheDataHeader", reset() + bytes({0x1B, 0x5F, 0x57, 0x05}), 2,
            "ends inside the data command 1B 5F 57 lo hi"},
    BadCase{"DataCountRunsPastTheEnd", reset() + bytes({0x1B, 0x5F, 0x57, 0x05, 0x00, 0xAA, 0xAA}),
            2, "announces 5 data bytes, but the stream ends after 2"},
    BadCase{"PlainRowOver400Bytes", reset() + data(repeat(0x00, 401)) + line() + eject(), 2,
            "expected at most 400 bytes per row"},
    BadCase{"PlainRowsAddingUpPast400Bytes",
            reset() + data(repeat(0x00, 200)) + data(repeat(0x00, 201)) + line() + eject(), 2 + 205,
            "room for 200 more"},
    BadCase{"PackBitsDecodingPast400Bytes",
            reset() + packBitsMode() + data({0x81, 0x00, 0x81, 0x00, 0x81, 0x00, 0x81, 0x00}) +
                line() + eject(),
            2 + 4 + 5 + 6, "would bring the dot row to 512 bytes"},
    BadCase{"PackBitsPastTheRowOverTwoDataCommands",
            reset() + packBitsMode() + data({0x81, 0x00, 0x81, 0x00, 0x81, 0x00}) +
                data(bytes({0x10}) + repeat(0x00, 17)) + line() + eject(),
            2 + 4 + 11 + 5, "would bring the dot row to 401 bytes"},
    BadCase{"LiteralPacketCutOffByItsBlock",
            reset() + packBitsMode() + data({0x05, 0xAA, 0xAA}) + line() + eject(), 2 + 4 + 5,
            "literal packet 05 needs 6 bytes, but its data block ends after 2"},
    BadCase{"RepeatPacketCutOffByItsBlock",
            reset() + packBitsMode() + data({0x00, 0x11, 0xFE}) + line() + eject(), 2 + 4 + 5 + 2,
            "repeat packet FE needs the byte to repeat"},
    BadCase{"PageTallerThan65536RowsByVerticalOffsets",
            reset() + offsetY(65535) + offsetY(2) + eject(), 7, "would grow to 65537"},
    BadCase{"PageTallerThan65536RowsByALine", reset() + offsetY(65535) + line() + line() + eject(),
            10, "would grow to 65537"},
    BadCase{"PageTallerThan65536RowsAtTheEject",
            reset() + offsetY(65535) + line() + data({0x01}) + eject(), 16, "would grow to 65537"},
    BadCase{"StreamEndsInsideAPage", reset() + data({0xFF}) + line(), 11,
            "the stream ends inside page 1: expected the page eject 1B 19 52"},
    BadCase{"StreamEndsInsideTheSecondPage", kPage + offsetY(1), 19, "ends inside page 2"},
    BadCase{"EmptyStream", StreamBytes(), 0, "the stream holds no page"},
    BadCase{"ResetOnly", reset(), 2, "the stream holds no page"},
};

INSTANTIATE_TEST_SUITE_P(Refused, BadStream, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& param) {
                           return std::string(param.param.name);
                         });

// Rows already read must not be lost when a fault stops the reading: the open page comes last,
// marked as not ejected, and includes the row that no line command had closed yet.
TEST(StreamReader, HandsOverTheUnfinishedPageWithWhatWasRead) {
  // Two rows ended, a third one in progress, then a command nobody knows.
  StreamBytes stream =
      kPage + reset() + data({0xFF}) + line() + line() + data({0xF0}) + bytes({0x1B, 0x00});
  testing::Collected got = collect(stream);
  ASSERT_TRUE(got.summary.error);
  // The first page's 14 bytes, then reset, data, two line commands and data lead to byte 34, where
  // the unknown command starts.
  EXPECT_EQ(got.summary.error->offset, 14u + 2 + 6 + 3 + 3 + 6);
  ASSERT_EQ(got.pages.size(), 2u);
  EXPECT_TRUE(got.pages[0].ejected());
  EXPECT_FALSE(got.pages[1].ejected());
  EXPECT_EQ(picture(got.pages[1]), (std::vector<std::string>{"########", "........", "####...."}));
  // The unfinished page is left out of the page count, but its rows are counted: 1 on the first
  // page and 3 on the second make 4.
  EXPECT_EQ(got.summary.pages, 1);
  EXPECT_EQ(got.summary.rows, 4);

  // A fault right after a page eject leaves no unfinished page.
  testing::Collected after = collect(kPage + bytes({0x00}));
  ASSERT_TRUE(after.summary.error);
  EXPECT_EQ(after.pages.size(), 1u);
}

// Streams damaged at random, and random bytes, must be read to an end with
// the documented limits kept, whatever they hold.
TEST(StreamReader, DamagedStreamsEndCleanly) {
  // Holds both data modes, both kinds of offset, and a literal, a repeat and a no-op packet, so
  // that a small edit can hit any of these paths.
  StreamBytes good = reset() + offsetY(3) + offsetX(13) + packBitsMode() +
                     data({0x02, 0x11, 0x22, 0x33, 0xFD, 0x44, 0x80}) + line() + reset() +
                     data({0xFF, 0x00, 0x81}) + line() + eject();
  // The seed is fixed and the output of mt19937 is laid down by the C++ standard, so the round
  // number printed on a failure is enough to find the same stream again.
  std::mt19937 random(20261220);
  for (int round = 0; round < 20000; ++round) {
    StreamBytes stream = good;
    // One round in four reads pure noise of 0 to 63 bytes; the other three damage the good stream.
    if (round % 4 == 3) {
      stream.assign(random() % 64, '\0');
      // ESC is mixed in for about a quarter of the bytes. With evenly random bytes only 1 stream
      // in 256 would get past its first byte.
      for (char& b : stream) b = static_cast<char>(random() % 4 == 0 ? 0x1B : random());
    } else {
      // One to three edits, each of which overwrites, inserts or deletes one byte.
      for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
        // May equal the size, which is a valid place to insert at the end. The other two edits
        // check for it and then leave the stream as it is, as they do once it is empty.
        size_t at = random() % (stream.size() + 1);
        char value = static_cast<char>(random());
        switch (random() % 3) {
          case 0:
            if (at < stream.size()) stream[at] = value;
            break;
          case 1: stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at), value); break;
          default:
            if (at < stream.size()) stream.erase(at, 1);
            break;
        }
      }
    }
    testing::Collected got = collect(stream);
    const StreamSummary& s = got.summary;
    if (s.error) {
      EXPECT_LE(s.error->offset, stream.size());
      EXPECT_FALSE(s.error->message.empty());
    } else {
      // Compared only without an error, because after one the sink may also hold an unfinished
      // page that the count leaves out.
      EXPECT_EQ(static_cast<int64_t>(got.pages.size()), s.pages);
    }
    EXPECT_EQ(s.pages, s.commands.pageEject);
    for (const Page& page : got.pages) {
      ASSERT_LE(page.height(), kMaxPageRows);
      // The widest page there can be: the largest offset that fits in two bytes, then a full row
      // at 8 dots per byte.
      ASSERT_LE(page.width(), 65535 + 8 * kMaxRowBytes);
      for (int32_t y = 0; y < page.height(); ++y) ASSERT_LE(page.row(y).length, kMaxRowBytes);
      // The result is dropped on purpose. Drawing the page shows that whatever a damaged stream
      // left behind can still be gone through from end to end.
      picture(page);
    }
    // However the bytes arrive, the reading is the same.
    ASSERT_EQ(describe(got), describe(collectInPieces(stream, 1 + round % 5))) << "round " << round;
  }
}

// A stream longer than the reader's window, whose commands, PackBits
// packets and data blocks of up to 65535 bytes fall across the window's edge
// in many ways, with the row bytes each line command must give.
struct LongStream {
  // Stream and expected rows are filled side by side, one entry in rows for each line command, so
  // the index of an entry is also the row's y on the page.
  StreamBytes stream;
  std::vector<StreamBytes> rows;
};

LongStream longStream() {
  std::mt19937 random(20260101);
  // Takes the generator by reference. A copy would start from the same state on each call and give
  // the same bytes again and again.
  auto some = [&](size_t count) {
    StreamBytes out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<char>(random()));
    return out;
  };
  LongStream s;
  s.stream = reset();
  // 48 drawn rows, 16 plain and 32 packed, plus a blank one after each fifth, which makes 57 rows
  // on a single page.
  for (int r = 0; r < 48; ++r) {
    if (r % 3 == 0) {
      // Plain bytes, up to a full row, sometimes in two data commands.
      StreamBytes row = some(1 + random() % kMaxRowBytes);
      // The cut may fall at 0 or at the row's end, in which case one of the two data commands is
      // empty and must add nothing.
      size_t cut = random() % (row.size() + 1);
      // The reset is needed because the block before it has usually switched to PackBits, and
      // these bytes would then be taken for packets.
      s.stream +=
          reset() + testing::data(row.substr(0, cut)) + testing::data(row.substr(cut)) + line();
      s.rows.push_back(row);
    } else {
      // A block of up to 65535 bytes, mostly no-op headers, with a literal
      // and a repeat packet somewhere in it.
      StreamBytes literal = some(128);
      char repeated = static_cast<char>(random());
      // 131 is the room the two real packets take: 1 + 128 for the literal and 2 for the repeat.
      // At most 65403 no-op bytes are added, so the block ends at 65534 and its length still fits
      // the two count bytes.
      size_t noOps = random() % (65535 - 131);
      size_t before = random() % (noOps + 1);
      StreamBytes block = repeat(0x80, before) + bytes({0x7F}) + literal + bytes({0x81}) +
                          StreamBytes(1, repeated) + repeat(0x80, noOps - before);
      // testing::data by its full name: for a StreamBytes variable, std::data would
      // be the better match.
      s.stream += packBitsMode() + testing::data(block) + line();
      // The no-op headers leave nothing behind, so a block of tens of thousands of bytes still
      // gives a row of 128 + 128 = 256 bytes, well within the row limit.
      s.rows.push_back(literal + StreamBytes(128, repeated));
    }
    // A blank row now and then, with an offset that must not move it.
    if (r % 5 == 4) {
      s.stream += offsetX(static_cast<unsigned>(random() % 100)) + line();
      s.rows.push_back(StreamBytes());
    }
  }
  s.stream += eject();
  return s;
}

TEST(StreamReader, LongStreamRowsComeBackWhole) {
  LongStream s = longStream();
  // Guards the test's own purpose: if the chunk size grew or the stream shrank, the rows could
  // pass without the window ever having to move on.
  ASSERT_GT(s.stream.size(), 8 * kReadChunk);
  for (size_t piece : {size_t{0}, size_t{1000}, size_t{65537}}) {
    testing::Collected got = collectInPieces(s.stream, piece);
    ASSERT_FALSE(got.summary.error) << got.summary.error->message;
    EXPECT_TRUE(got.summary.ended);
    // On success the whole input must have been read, not just the bytes up to the page eject.
    EXPECT_EQ(got.summary.bytesRead, s.stream.size());
    ASSERT_EQ(got.pages.size(), 1u);
    const Page& page = got.pages[0];
    // Has to stop the test on a mismatch, as the loop below reads the page by the indices of the
    // expected rows.
    ASSERT_EQ(page.height(), static_cast<int32_t>(s.rows.size()));
    for (size_t r = 0; r < s.rows.size(); ++r) {
      int32_t y = static_cast<int32_t>(r);
      ASSERT_EQ(StreamBytes(reinterpret_cast<const char*>(page.rowData(y)), page.row(y).length),
                s.rows[r])
          << "piece " << piece << ", row " << r;
    }
  }
}

// Whatever the size of the pieces a source hands over, down to single
// bytes, the pages, counts and faults are those of the stream read whole.
TEST(StreamReader, ReadsAlikeInPiecesOfAnySize) {
  // Gathers the good and the refused streams of the tables above, so that faults too are compared
  // between readings, with their offsets and messages.
  std::vector<std::pair<std::string, StreamBytes>> streams;
  for (const PageCase& c : kPageCases) streams.emplace_back(c.name, c.stream);
  for (const BadCase& c : kBadCases) streams.emplace_back(c.name, c.stream);
  streams.emplace_back("LongStream", longStream().stream);
  for (const auto& [name, stream] : streams) {
    std::string whole = describe(collect(stream));
    // The small sizes cut inside commands, which take 2 to 5 bytes, and inside the 9 bytes of an
    // offset pair. The sizes from 128 to 131 lie around the longest packet, a header with 128
    // literal bytes, which is 129 bytes in all.
    for (size_t piece : {1, 2, 3, 4, 5, 6, 7, 8, 9, 128, 129, 130, 131, 4096}) {
      if (name == "LongStream" && piece < 128) continue;  // slow, and 128 and up cut it as well
      ASSERT_EQ(describe(collectInPieces(stream, piece)), whole)
          << name << " read " << piece << " bytes at a time";
    }
  }
}

// A stream read under limits set by the caller, and whether it must be refused. Cases just within
// a limit stand beside those just beyond it, so that a comparison off by one shows.
struct BoundCase {
  const char* name;
  StreamBytes stream;
  // A case names only the limit it is about; the others keep the defaults of ReadLimits and are
  // checked in the test as well.
  ReadLimits limits;
  bool refused;
  size_t offset;        // where, when refused
  const char* message;  // a part of the message, when refused
};

class Bounded : public ::testing::TestWithParam<BoundCase> {};

TEST_P(Bounded, RefusesThePageThatGoesBeyond) {
  const BoundCase& c = GetParam();
  // Read again one byte at a time, since a limit must strike at the same offset however the stream
  // arrives.
  for (size_t piece : {size_t{0}, size_t{1}}) {
    testing::Collected got = collectInPieces(c.stream, piece, c.limits);
    if (!c.refused) {
      EXPECT_FALSE(got.summary.error) << got.summary.error->message;
    } else {
      ASSERT_TRUE(got.summary.error);
      EXPECT_EQ(got.summary.error->offset, c.offset);
      EXPECT_NE(got.summary.error->message.find(c.message), std::string::npos)
          << got.summary.error->message;
      // Tells a limit of the caller from a fault in the stream; BadStream expects the opposite.
      EXPECT_TRUE(got.summary.error->bound);
    }
    // Not even the unfinished page handed over at the end goes beyond.
    int64_t dots = 0;
    EXPECT_LE(static_cast<int64_t>(got.pages.size()), c.limits.pages);
    for (const Page& page : got.pages) {
      EXPECT_LE(page.width(), c.limits.pageWidth);
      EXPECT_LE(page.height(), c.limits.pageRows);
      // Widened before the multiplication, because a page may reach 65536 rows and over 65535 dots
      // of width, more than 32 bits with a sign can hold.
      dots += int64_t{page.width()} * page.height();
    }
    EXPECT_LE(dots, c.limits.streamDots);
  }
}

// The offset names the command that would pass the limit. With two pages allowed,
// PagesPassedByData fails at 14 + 14 + 2 = 30: the third page's reset starts nothing, its data
// does. Dots are width times height, blank ones included, so DotsPassedOnALaterPage has 8 x 10 =
// 80 and is refused at the line command that makes 8 x 3 = 24 more. DotsCountTheRowBeingBuilt is
// refused at the eject, which closes the pending tenth row: 16 x 10 = 160.
INSTANTIATE_TEST_SUITE_P(
    Limits, Bounded,
    ::testing::Values(
        BoundCase{"WidthPassedByTheData",
                  reset() + offsetX(90) + data({0xFF, 0xFF}) + line() + eject(),
                  ReadLimits{.pageWidth = 100}, true, 11,
                  "page 1 would be 106 dots wide (a row of 16 dots at offset 90)"},
        BoundCase{"WidthPassedByAnOffsetAfterTheData",
                  reset() + data({0xFF, 0xFF}) + offsetX(90) + line() + eject(),
                  ReadLimits{.pageWidth = 100}, true, 9, "expected at most 100 dots per page"},
        BoundCase{"WidthJustWithin", reset() + offsetX(84) + data({0xFF, 0xFF}) + line() + eject(),
                  ReadLimits{.pageWidth = 100}, false, 0, ""},
        BoundCase{"OffsetOfAnEmptyRowAddsNoWidth",
                  reset() + offsetX(5000) + data({}) + line() + offsetX(5000) + line() +
                      data({0x80}) + line() + eject(),
                  ReadLimits{.pageWidth = 100}, false, 0, ""},
        BoundCase{"RowsPassedByAVerticalOffset", reset() + offsetY(11) + eject(),
                  ReadLimits{.pageRows = 10}, true, 2,
                  "page 1 would grow to 11 dot rows: expected at most 10 rows per page"},
        BoundCase{"RowsPassedByALine", reset() + offsetY(10) + line() + eject(),
                  ReadLimits{.pageRows = 10}, true, 7, "would grow to 11"},
        BoundCase{"RowsJustWithin", reset() + offsetY(9) + line() + eject(),
                  ReadLimits{.pageRows = 10}, false, 0, ""},
        BoundCase{"PagesPassedByData", kPage + kPage + kPage, ReadLimits{.pages = 2}, true, 30,
                  "page 3 starts here: expected at most 2 pages per stream"},
        BoundCase{"PagesPassedByAnEmptyPage", reset() + eject() + eject() + eject(),
                  ReadLimits{.pages = 2}, true, 8, "page 3 starts here"},
        BoundCase{"PagesPassedByAVerticalOffset", kPage + offsetY(1) + eject(),
                  ReadLimits{.pages = 1}, true, 14, "page 2 starts here"},
        BoundCase{"ResetsAfterTheLastPageStartNoPage", kPage + reset() + reset(),
                  ReadLimits{.pages = 1}, false, 0, ""},
        // 8 x 10 dots, then a page of 8 x 3 dots: 104 in all.
        BoundCase{"DotsPassedOnALaterPage",
                  reset() + data({0xFF}) + line() + offsetY(9) + eject() + data({0xFF}) + line() +
                      line() + line() + eject(),
                  ReadLimits{.streamDots = 100}, true, 31,
                  "page 2 would bring the pages to 104 dots in all: expected at most 100 dots "
                  "per stream"},
        BoundCase{"DotsCountTheRowBeingBuilt", reset() + offsetY(9) + data({0xFF, 0xFF}) + eject(),
                  ReadLimits{.streamDots = 100}, true, 14, "160 dots in all"},
        BoundCase{"DotsJustWithin",
                  reset() + data({0xFF}) + line() + offsetY(9) + eject() + data({0xFF}) + line() +
                      line() + eject(),
                  ReadLimits{.streamDots = 100}, false, 0, ""}),
    [](const ::testing::TestParamInfo<BoundCase>& param) { return std::string(param.param.name); });

// Hands over head first, then filler over and over for ever, at most piece
// bytes per read, and counts the reads.
class EndlessSource : public ByteSource {
 public:
  EndlessSource(StreamBytes head, StreamBytes filler, size_t piece)
      : head_(std::move(head)), filler_(std::move(filler)), piece_(piece) {}
  // Fills whatever is asked for, up to piece_, and never reports an end or a failure, so only the
  // reader itself can stop. The filler must not be empty, since the position in it is taken modulo
  // its size.
  size_t read(uint8_t* into, size_t room, std::string&) override {
    ++reads;
    size_t count = std::min(room, piece_);
    for (size_t i = 0; i < count; ++i, ++handed) {
      into[i] = static_cast<uint8_t>(handed < head_.size()
                                         ? head_[handed]
                                         : filler_[(handed - head_.size()) % filler_.size()]);
    }
    return count;
  }
  // Left public for the test, which compares them with the reader's own account: how often it
  // asked, and how many bytes it was given.
  int64_t reads = 0;
  size_t handed = 0;

 private:
  StreamBytes head_;
  StreamBytes filler_;
  size_t piece_;
};

// An input without an end, and the exact number of reads after which the reader must have given up
// on it.
struct EndlessCase {
  const char* name;
  StreamBytes head;
  StreamBytes filler;
  size_t piece;
  int64_t reads;  // how often the source is read before the fault shows
  size_t offset;
  const char* message;
};

class Endless : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(Endless, StopsReadingAtTheFault) {
  const EndlessCase& c = GetParam();
  EndlessSource source(c.head, c.filler, c.piece);
  testing::CollectingSink sink;
  StreamSummary summary = readStream(source, &sink);
  ASSERT_TRUE(summary.error);
  EXPECT_EQ(summary.error->offset, c.offset);
  EXPECT_NE(summary.error->message.find(c.message), std::string::npos) << summary.error->message;
  // The exact count matters: one read more would mean that the reader asked for further input
  // although the fault was already in its hands.
  EXPECT_EQ(source.reads, c.reads);
  // Counts what was taken from the source, which may lie beyond the fault: in the row overflow
  // case 19 bytes are read and the error is at byte 17.
  EXPECT_EQ(summary.bytesRead, source.handed);
  EXPECT_FALSE(summary.ended);
}

// The row overflow case hands over 2 + 4 + 5 + 8 = 19 bytes in its one read, just enough to
// include the fourth packet at byte 17. For the endless rows, 48 reads of 4096 bytes give 196608,
// two short of the line command at 2 + 3 x 65536 = 196610 that goes too far, so the fault shows in
// the 49th.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Endless,
    ::testing::Values(
        // /dev/zero: one read, refused at byte 0.
        EndlessCase{"ZerosFromTheStart", StreamBytes(), bytes({0x00}), SIZE_MAX, 1, 0,
                    "expected ESC (1B) to start a command, found 00"},
        // A data block announcing 65535 bytes whose fourth packet already
        // overflows the row: refused before the rest of the block is read.
        EndlessCase{"RowOverflowEarlyInALargeBlock",
                    reset() + packBitsMode() + bytes({0x1B, 0x5F, 0x57, 0xFF, 0xFF}) +
                        bytes({0x81, 0x00, 0x81, 0x00, 0x81, 0x00, 0x81, 0x00}),
                    bytes({0x80}), 19, 1, 17, "would bring the dot row to 512 bytes"},
        // Line commands for ever: the page stops at its last row, and
        // reading with it, 65536 rows (196 KB) in.
        EndlessCase{"RowsForEver", reset(), line(), 4096, 49, 2 + 3 * 65536,
                    "page 1 would grow to 65537 dot rows"}),
    [](const ::testing::TestParamInfo<EndlessCase>& param) {
      return std::string(param.param.name);
    });

// Hands over its bytes in one read, then fails as a disk might.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(StreamBytes bytes) : bytes_(std::move(bytes)) {}
  // Fails from the second call on by setting the reason and returning 0. The first call must have
  // room for the whole stream, because whatever does not fit is not offered again; the test's
  // check of bytesRead would show it.
  size_t read(uint8_t* into, size_t room, std::string& failure) override {
    if (done_) {
      failure = "Input/output error";
      return 0;
    }
    done_ = true;
    size_t count = std::min(room, bytes_.size());
    std::copy(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count), into);
    return count;
  }

 private:
  StreamBytes bytes_;
  bool done_ = false;
};

// A failing input is kept apart from a faulty stream: the reason lands in inputFailure, error
// stays empty although the stream stops short, and the page in progress is still handed over as
// unfinished.
TEST(StreamReader, FailingSourceEndsWithItsReasonAndWhatWasRead) {
  // The failure comes inside a data block, and then between commands.
  for (const StreamBytes& stream :
       {kPage + reset() + data({0xFF}) + line() + bytes({0x1B, 0x5F, 0x57}),
        kPage + reset() + data({0xFF}) + line()}) {
    FailingSource source(stream);
    testing::CollectingSink sink;
    StreamSummary summary = readStream(source, &sink);
    ASSERT_TRUE(summary.inputFailure);
    EXPECT_EQ(*summary.inputFailure, "Input/output error");
    // Not the stream's fault: no "the stream ends inside" error.
    EXPECT_FALSE(summary.error) << summary.error->message;
    // A failure is not an end: the source might have held more, so the stream must not count as
    // read to its end.
    EXPECT_FALSE(summary.ended);
    EXPECT_EQ(summary.bytesRead, stream.size());
    ASSERT_EQ(sink.pages.size(), 2u);
    EXPECT_TRUE(sink.pages[0].ejected());
    EXPECT_FALSE(sink.pages[1].ejected());
    EXPECT_EQ(picture(sink.pages[1]), std::vector<std::string>{"########"});
  }
}

}  // namespace
}  // namespace kantero::view
