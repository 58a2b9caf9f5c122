// SPDX-License-Identifier: Apache-2.0
// The tests' one reader of the printer stream (doc/printer-stream.md),
// written from the document and independent of src/: it splits a stream
// into its commands, undoes PackBits, and reads pages back as rows of dots,
// so that a test can check what a run printed without building the whole
// stream itself. (kantero-view has a reader of its own; this one shares no
// code with it either.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace kantero::testing {

struct Command {
  enum Kind {
    kReset,
    kEject,
    kVertical,
    kHorizontal,
    kHorizontalSecond,
    kCompression,
    kData,
    kLine
  };
  Kind kind;
  int value = 0;     // offset or data length
  std::string data;  // data command bytes, as sent
  size_t bytes = 0;  // the command's length in the stream
};

// Splits a stream into commands; error names the first byte that starts no
// known command.
struct ParsedStream {
  std::vector<Command> commands;
  std::string error;
};

inline ParsedStream parseStream(const std::string& s) {
  ParsedStream p;
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  auto fail = [&](const std::string& why) {
    p.error = why + " at byte " + std::to_string(i);
    return p;
  };
  // Takes the command of `length` bytes at i.
  auto take = [&](Command::Kind kind, size_t length, int value = 0, std::string data = "") {
    p.commands.push_back({kind, value, std::move(data), length});
    i += length;
  };
  while (i < s.size()) {
    if (at(i) != 0x1B || i + 1 >= s.size()) return fail("not a command");
    if (at(i + 1) == 0x40) {
      take(Command::kReset, 2);
      continue;
    }
    if (at(i + 1) == 0x19) {
      if (i + 2 >= s.size() || at(i + 2) != 0x52) return fail("bad eject");
      take(Command::kEject, 3);
      continue;
    }
    if (at(i + 1) != 0x5F || i + 2 >= s.size()) return fail("unknown command");
    const uint8_t c = at(i + 2);
    auto word = [&](size_t k) { return at(k) | (at(k + 1) << 8); };
    if (c == 0x43) {
      take(Command::kLine, 3);
    } else if ((c == 0x59 || c == 0x24 || c == 0x57) && i + 4 < s.size()) {
      int v = word(i + 3);
      if (c == 0x57) {
        if (i + 5 + v > s.size()) return fail("data beyond the end");
        take(Command::kData, 5 + v, v, s.substr(i + 5, v));
      } else {
        take(c == 0x59 ? Command::kVertical : Command::kHorizontal, 5, v);
      }
    } else if (c == 0x41 && i + 3 < s.size() && at(i + 3) == 0x01) {
      take(Command::kHorizontalSecond, 4);
    } else if (c == 0x4D && i + 3 < s.size() && at(i + 3) == 0x02) {
      take(Command::kCompression, 4);
    } else {
      return fail("unknown command");
    }
  }
  return p;
}

// Undoes PackBits: a header 0..127 is a literal of that many bytes plus
// one, 129..255 (-127..-1) a repeat of the next byte 1 - header times, and
// 128 is skipped. nullopt when a packet runs past the end.
inline std::optional<Bytes> unpackBits(const std::string& data) {
  Bytes out;
  size_t i = 0;
  while (i < data.size()) {
    int h = static_cast<int8_t>(data[i++]);
    if (h >= 0) {
      if (i + h + 1 > data.size()) return std::nullopt;
      out.insert(out.end(), data.begin() + i, data.begin() + i + h + 1);
      i += h + 1;
    } else if (h >= -127) {
      if (i >= data.size()) return std::nullopt;
      out.insert(out.end(), 1 - h, static_cast<uint8_t>(data[i++]));
    }
  }
  return out;
}

// A page read back: one entry per line command, with the dots of the data
// command before it (unpacked when compression mode is on).
struct PrintedRow {
  int offsetX = 0;
  Bytes dots;
};
struct PrintedPage {
  std::string error;
  int resets = 0, ejects = 0, verticalOffset = -1;
  std::vector<PrintedRow> rows;  // rows ended by a line command
  int emptyLines = 0;            // line commands with no data command before them
};

inline PrintedPage readPage(const std::string& stream) {
  PrintedPage page;
  ParsedStream p = parseStream(stream);
  page.error = p.error;
  bool compressed = false, pending = false;
  PrintedRow row;
  for (const Command& c : p.commands) {
    switch (c.kind) {
      case Command::kReset:
        ++page.resets;
        compressed = false;  // a reset printer reads data as plain dots
        break;
      case Command::kEject: ++page.ejects; break;
      case Command::kVertical: page.verticalOffset = c.value; break;
      case Command::kHorizontal: row.offsetX = c.value; break;
      case Command::kHorizontalSecond: break;
      case Command::kCompression: compressed = true; break;
      case Command::kData: {
        if (compressed) {
          auto dots = unpackBits(c.data);
          if (!dots) {
            page.error = "bad PackBits data";
            return page;
          }
          row.dots = *dots;
        } else {
          row.dots = Bytes(c.data.begin(), c.data.end());
        }
        pending = true;
        break;
      }
      case Command::kLine:
        if (pending) {
          page.rows.push_back(row);
          row = PrintedRow{};
          pending = false;
        } else {
          ++page.emptyLines;
        }
        break;
    }
  }
  return page;
}

// The pages of a stream, each ended by its eject: a stream of two pages
// reads as two, the reset counted in the first. What follows the last
// eject, if anything, is a page of its own with no eject.
inline std::vector<PrintedPage> readPages(const std::string& stream) {
  std::vector<PrintedPage> pages;
  const std::string eject = "\x1b\x19\x52";
  ParsedStream p = parseStream(stream);
  size_t from = 0;
  size_t at = 0;
  for (const Command& c : p.commands) {
    at += c.bytes;
    if (c.kind == Command::kEject) {
      pages.push_back(readPage(stream.substr(from, at - from)));
      from = at;
    }
  }
  if (from < stream.size()) pages.push_back(readPage(stream.substr(from)));
  return pages;
}

}  // namespace kantero::testing
