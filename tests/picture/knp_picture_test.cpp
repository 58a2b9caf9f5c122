// SPDX-License-Identifier: Apache-2.0
// A KNP picture read through any source of bytes: a converter's output
// arrives in pieces of any size (a FIFO hands over what the converter has
// written so far), and the rows, the palette's greys and every failure are
// those of the whole file read at once.
#include "picture/knp_picture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "support/bytes.h"
#include "support/pictures.h"

namespace kantero {
namespace {

using testing::Bytes;

// The bytes of a file handed over in pieces of the given sizes in turn;
// with failAfter >= 0 the read after that many bytes fails.
class TricklingBytes final : public ByteSource {
 public:
  TricklingBytes(std::string bytes, std::vector<size_t> pieces, long failAfter = -1)
      : bytes_(std::move(bytes)), pieces_(std::move(pieces)), failAfter_(failAfter) {}

  ssize_t readSome(uint8_t* buffer, size_t count) override {
    if (failAfter_ >= 0 && at_ >= static_cast<size_t>(failAfter_)) return -1;
    size_t n = std::min({count, pieces_[next_++ % pieces_.size()], bytes_.size() - at_});
    if (failAfter_ >= 0) n = std::min(n, static_cast<size_t>(failAfter_) - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  std::string bytes_;
  std::vector<size_t> pieces_;
  long failAfter_;
  size_t at_ = 0;
  size_t next_ = 0;
};

// Levels 0..64 for every grey, not the identity, so that a row that is
// copied instead of mapped shows.
struct Levels {
  uint8_t ofGrey[256];
  Levels() {
    for (int v = 0; v < 256; ++v) ofGrey[v] = static_cast<uint8_t>((v * 7 + 3) % 65);
  }
};

Bytes patternPixels(int width, int height) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>(x * 31 + y * 17));
  }
  return pixels;
}

// Every row of the picture as levels, each sampled at every column.
std::vector<Bytes> rowsOf(KnpPicture& picture) {
  static const Levels levels;
  picture.useLevels(levels.ofGrey);
  std::vector<int16_t> columns;
  for (int x = 0; x < picture.width(); ++x) columns.push_back(static_cast<int16_t>(x));
  std::vector<Bytes> rows;
  for (int y = 0; y < picture.height(); ++y) {
    picture.advanceTo(y);
    Bytes row(static_cast<size_t>(picture.width()));
    picture.sampleRow(columns.data(), picture.width(), row.data());
    rows.push_back(row);
  }
  return rows;
}

// The rows as the format says: the level of each pixel's grey.
std::vector<Bytes> expectedRows(int width, int height, const Bytes& greys) {
  static const Levels levels;
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      row.push_back(levels.ofGrey[greys[static_cast<size_t>(y * width + x)]]);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(KnpPicture, ReadInPiecesOfAnySizeGivesTheRowsOfTheFile) {
  struct Case {
    const char* what;
    int width, height;
    bool palette;
  };
  const Case cases[] = {
      {"grey", 5, 4, false},
      {"one pixel", 1, 1, false},
      {"palette", 7, 3, true},
      // A row as wide as the format allows fills the row buffer alone.
      {"grey at the widest", 24576, 2, false},
  };
  const std::vector<std::vector<size_t>> pieceSizes = {{1}, {3, 1, 7}, {4096}, {size_t{1} << 30}};
  for (const Case& c : cases) {
    const Bytes pixels = patternPixels(c.width, c.height);
    // A palette whose entry n is the grey n under either formula.
    Bytes palette;
    for (int n = 0; n < 256; ++n) palette.insert(palette.end(), 3, static_cast<uint8_t>(255 - n));
    Bytes greys = pixels;
    if (c.palette) {
      for (uint8_t& g : greys) g = static_cast<uint8_t>(255 - g);
    }
    const std::string file = c.palette ? testing::knpPalette(c.width, c.height, palette, pixels)
                                       : testing::knpGrey(c.width, c.height, pixels);
    for (const std::vector<size_t>& pieces : pieceSizes) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(pieces[0]) + "...");
      std::unique_ptr<KnpPicture> picture =
          KnpPicture::read(std::make_unique<TricklingBytes>(file, pieces), kNtsc);
      ASSERT_EQ(picture->width(), c.width);
      ASSERT_EQ(picture->height(), c.height);
      EXPECT_EQ(rowsOf(*picture), expectedRows(c.width, c.height, greys));
    }
  }
}

// Whatever ends the bytes early fails as the file that ends there does:
// the header, the palette, a row, and a read that fails, each in pieces of
// one byte and whole.
TEST(KnpPicture, BytesThatEndOrFailEarlyGiveTheFilesFailures) {
  const std::string grey = testing::knpGrey(5, 4, patternPixels(5, 4));
  const std::string palette = testing::knpPalette(2, 2, Bytes(768, 9), patternPixels(2, 2));
  struct Case {
    const char* what;
    std::string bytes;
    long failAfter;
    MessageId message;
    int rowsRead;  // -1: the header or palette is refused
  };
  const Case cases[] = {
      {"half a header", grey.substr(0, 7), -1, MessageId::kTempRead, -1},
      {"no magic", "ZORVIX" + grey.substr(6), -1, MessageId::kTempAbnormal, -1},
      {"half a palette", palette.substr(0, 10 + 500), -1, MessageId::kTempRead, -1},
      {"two rows and a half", grey.substr(0, 10 + 12), -1, MessageId::kTempEnded, 2},
      {"a read that fails in the third row", grey, 10 + 12, MessageId::kTempReadError, 2},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      int rows = -1;
      try {
        std::unique_ptr<KnpPicture> picture = KnpPicture::read(
            std::make_unique<TricklingBytes>(c.bytes, std::vector<size_t>{piece}, c.failAfter),
            kNtsc);
        for (rows = 0; rows < picture->height(); ++rows) picture->advanceTo(rows);
        ADD_FAILURE() << "read whole";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), c.message);
        EXPECT_EQ(rows, c.rowsRead);
      }
    }
  }
}

}  // namespace
}  // namespace kantero
