// SPDX-License-Identifier: Apache-2.0
// Reading the small text files of a picture (.fal, .dth, .gma) by DOS text
// rules: CR LF and LF both end a line, a byte 0x1A (Ctrl-Z) ends the file,
// and numbers are decimal integers scanned as "%d" scans them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kantero {

// Numbers beyond this bound are held at it while scanning. Every table the
// program reads refuses them, and nothing overflows on the way.
constexpr int32_t kScanBound = 99999999;

class DosText {
 public:
  DosText() = default;
  ~DosText() { close(); }
  DosText(const DosText&) = delete;
  DosText& operator=(const DosText&) = delete;

  // Opens the file for reading; false when it cannot be opened or is a
  // folder.
  bool open(const char* path);
  void close();

  // Reads one line as fgets does: at most capacity - 1 bytes, up to and
  // including the line end (one LF, the CR of CR LF dropped), then a
  // terminator. False when nothing could be read (end of file, read error).
  bool readLine(char* buffer, int capacity);

  // Scans one integer: white space skipped, an optional sign, then decimal
  // digits up to the first other byte, which stays unread. False when no
  // digit follows.
  bool scanNumber(int32_t* value);

 private:
  int get();  // the next byte after the DOS rules, or EOF
  void unget(int c) { pushed_ = c; }

  FILE* file_ = nullptr;
  bool ended_ = false;
  int pushed_ = EOF;
};

// The same scan over a string: reads from *cursor and advances it.
bool scanNumber(const char** cursor, int32_t* value);

}  // namespace kantero
