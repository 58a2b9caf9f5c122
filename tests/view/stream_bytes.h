// SPDX-License-Identifier: Apache-2.0
// Builds printer byte streams by hand for the view tests: one function per
// command, each returning the command's bytes, so that a stream reads as
// reset() + data({...}) + line() + eject().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "stream_reader.h"

namespace kantero::view::testing {

using StreamBytes = std::string;

inline StreamBytes bytes(std::initializer_list<int> values) {
  StreamBytes out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}
inline StreamBytes bytes(const std::vector<uint8_t>& values) {
  return StreamBytes(values.begin(), values.end());
}
inline StreamBytes repeat(int value, size_t count) {
  return StreamBytes(count, static_cast<char>(value));
}

inline StreamBytes word(unsigned value) {
  return bytes({int(value & 0xFF), int(value >> 8 & 0xFF)});
}

inline StreamBytes reset() { return bytes({0x1B, 0x40}); }
inline StreamBytes eject() { return bytes({0x1B, 0x19, 0x52}); }
inline StreamBytes line() { return bytes({0x1B, 0x5F, 0x43}); }
inline StreamBytes packBitsMode() { return bytes({0x1B, 0x5F, 0x4D, 0x02}); }
// The horizontal offset with its second command, as kantero sends them.
inline StreamBytes offsetX(unsigned dots) {
  return bytes({0x1B, 0x5F, 0x24}) + word(dots) + bytes({0x1B, 0x5F, 0x41, 0x01});
}
inline StreamBytes offsetY(unsigned rows) { return bytes({0x1B, 0x5F, 0x59}) + word(rows); }
// A data command carrying payload as it stands (plain bytes or packets).
inline StreamBytes data(const StreamBytes& payload) {
  return bytes({0x1B, 0x5F, 0x57}) + word(static_cast<unsigned>(payload.size())) + payload;
}
inline StreamBytes data(std::initializer_list<int> payload) { return data(bytes(payload)); }

// Reads the stream and keeps a copy of every page handed over.
struct Collected {
  kantero::view::StreamSummary summary;
  std::vector<kantero::view::Page> pages;
};

class CollectingSink : public kantero::view::PageSink {
 public:
  explicit CollectingSink(size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
  bool takePage(const kantero::view::Page& page) override {
    pages.push_back(page);
    return pages.size() < stopAfter_;
  }
  std::vector<kantero::view::Page> pages;

 private:
  size_t stopAfter_;
};

inline Collected collect(const StreamBytes& stream, size_t stopAfter = SIZE_MAX) {
  CollectingSink sink(stopAfter);
  Collected result;
  result.summary = kantero::view::readStream(reinterpret_cast<const uint8_t*>(stream.data()),
                                             stream.size(), &sink);
  result.pages = std::move(sink.pages);
  return result;
}

// The same through a source that hands over at most piece bytes per read,
// read with the limits given.
inline Collected collectInPieces(const StreamBytes& stream, size_t piece,
                                 const kantero::view::ReadLimits& limits = {}) {
  CollectingSink sink;
  kantero::view::MemorySource source(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                     piece);
  Collected result;
  result.summary = kantero::view::readStream(source, &sink, limits);
  result.pages = std::move(sink.pages);
  return result;
}

// The page drawn through Page::drawRow, one string per row, '#' for ink
// and '.' for paper, width() characters each.
inline std::vector<std::string> picture(const kantero::view::Page& page) {
  std::vector<std::string> rows;
  int32_t bytesWide = (page.width() + 7) / 8;
  std::vector<uint8_t> buffer(static_cast<size_t>(bytesWide) + 1);
  for (int32_t y = 0; y < page.height(); ++y) {
    page.drawRow(y, buffer.data(), bytesWide);
    std::string text;
    for (int32_t x = 0; x < page.width(); ++x) {
      text.push_back((buffer[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) ? '#' : '.');
    }
    rows.push_back(text);
  }
  return rows;
}

// Everything a reading found, as text: the summary, the error, and every
// page handed over with its rows (offset and data bytes in hex), so that two readings compare in
// one line and a difference shows where it is.
inline std::string describe(const Collected& got) {
  const kantero::view::StreamSummary& s = got.summary;
  const kantero::view::CommandCounts& c = s.commands;
  std::string text = "pages " + std::to_string(s.pages) + ", rows " + std::to_string(s.rows) +
                     ", inked " + std::to_string(s.inkedDots) + ", largest block " +
                     std::to_string(s.largestDataBlock) + " at " +
                     std::to_string(s.largestDataBlockOffset) + ", ended " +
                     std::to_string(s.ended) + "\ncommands";
  for (int64_t n : {c.reset, c.horizontalOffset, c.horizontalOffsetSecond, c.compressionMode,
                    c.plainData, c.packedData, c.line, c.verticalOffset, c.pageEject}) {
    text += " " + std::to_string(n);
  }
  text += "\n";
  if (s.error) {
    text += "error at " + std::to_string(s.error->offset) + (s.error->bound ? " (bound): " : ": ") +
            s.error->message + "\n";
  }
  if (s.inputFailure) text += "input failure: " + *s.inputFailure + "\n";
  for (const kantero::view::Page& page : got.pages) {
    text += "page " + std::to_string(page.width()) + " x " + std::to_string(page.height()) +
            (page.ejected() ? "" : ", unfinished") + "\n";
    static const char kHex[] = "0123456789ABCDEF";
    for (int32_t y = 0; y < page.height(); ++y) {
      const kantero::view::PageRow& row = page.row(y);
      text += std::to_string(row.offset) + ":";
      for (uint16_t i = 0; i < row.length; ++i) {
        text += kHex[page.rowData(y)[i] >> 4];
        text += kHex[page.rowData(y)[i] & 0x0F];
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace kantero::view::testing
