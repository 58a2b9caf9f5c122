// The one way a run ends early: a Failure value, thrown up to the program's
// main, which shows it and ends the run with its exit code.
//
// A failure carries the message to show and how: as a line, or with its
// "%s" or "%d" replaced. Whatever the run owns (an open file, the printer,
// the temporary folder) is put right by its owner's destructor on the way
// up; nothing more is sent to the printer and no page is ejected.
#pragma once

#include <string>

#include "common/exit_code.h"
#include "common/messages.h"
#include "common/screen.h"

namespace kantero {

class Failure {
 public:
  // The message is shown followed by a line end.
  Failure(MessageId message, ExitCode exitCode);
  // The message's "%s" becomes text (the message carries its own line end).
  static Failure withText(MessageId message, std::string text, ExitCode exitCode);
  // The message's "%d" becomes number (the message carries its own line end).
  static Failure withNumber(MessageId message, int number, ExitCode exitCode);

  MessageId message() const { return message_; }
  ExitCode exitCode() const { return exitCode_; }
  // The text put into the message, or the number as text; empty for a line.
  const std::string& text() const { return text_; }

  void show(Screen& screen) const;

 private:
  enum class Form { kLine, kWithText, kWithNumber };
  Failure(MessageId message, Form form, std::string text, int number, ExitCode exitCode);

  MessageId message_;
  Form form_;
  std::string text_;
  int number_ = 0;
  ExitCode exitCode_;
};

}  // namespace kantero
