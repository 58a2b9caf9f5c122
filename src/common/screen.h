// SPDX-License-Identifier: Apache-2.0
// Where kantero's texts go, in the run's encoding.
//
// A Screen writes the texts of messages.h to one stdio stream (standard
// output, or standard error when the printer stream itself goes to standard
// output), in UTF-8 or in Shift-JIS. A text named by the user (a file name,
// an argument) is written as the bytes the user gave. The progress line and
// the printer prompt push themselves out at once when the stream is a
// terminal, so that the user sees them while the run goes on.
#pragma once

#include <cstdio>

#include "common/failure.h"
#include "common/messages.h"

namespace kantero {

class Screen {
 public:
  // out must stay open while the screen is used.
  Screen(FILE* out, bool utf8);

  bool utf8() const { return utf8_; }

  // The message as it stands (no line end added).
  void show(MessageId id);
  // The message followed by a line end.
  void showLine(MessageId id);
  // A message that holds one "%s", replaced by the bytes of text.
  void showWithText(MessageId id, const char* text);
  // A message that holds one "%d", replaced by number.
  void showWithNumber(MessageId id, int number);
  // A failure's message, as its form says.
  void showFailure(const Failure& failure);
  // The progress line "%3d/%3d\r".
  void showProgress(int done, int total);
  // Text of the program's own that is no message (the version line), as it
  // stands.
  void write(const char* text);
  // The printer prompt: shown, then pushed out to a terminal.
  void showPrompt(MessageId id);
  // Pushes out what has been shown.
  void flush();

 private:
  void put(const char* bytes, size_t length);
  void put(const char* text);
  void showReplacing(MessageId id, const char* conversion, const char* replacement);

  FILE* out_;
  bool utf8_;
  bool terminal_;
};

// Sets the C library's locale from the environment (setlocale(LC_ALL, ""))
// and tells whether its character set is UTF-8. When no such locale is
// installed, the first of LC_ALL, LC_CTYPE and LANG that is set (and not
// empty) decides: the part of its value after '.' and before '@', "UTF-8"
// or "utf8" in any case meaning UTF-8.
bool localeIsUtf8();

}  // namespace kantero
