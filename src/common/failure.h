// SPDX-License-Identifier: Apache-2.0
// The one way a run ends early: a Failure value, raised by every room below
// the front ends and caught by each front end in one place, which turns it
// into its own ending: the command line shows the message and exits with
// the exit code, the CUPS filter writes an ERROR: line with the reason, a
// printer application gives the job its state and the reason.
//
// A failure carries the message to show and how (as a line, or with its
// "%s" or "%d" replaced), the exit code, and an English reason: the words
// it was raised with, naming the file, the page or the printer and why,
// or else the message's own English sense. Whatever the run owns (an open
// file, the printer, the temporary folder) is put right by its owner's
// destructor on the way up; nothing more is sent to the printer and no page
// is ejected.
#pragma once

#include <string>

#include "common/exit_code.h"
#include "common/messages.h"

namespace kantero {

class Failure {
 public:
  enum class Form {
    kLine,        // the message, followed by a line end
    kWithText,    // the message's "%s" replaced by text() (it carries its own line end)
    kWithNumber,  // the message's "%d" replaced by number() (the same)
  };

  // reason: the English words of this failure; empty for the message's own.
  Failure(MessageId message, ExitCode exitCode, std::string reason = {});
  static Failure withText(MessageId message, std::string text, ExitCode exitCode,
                          std::string reason = {});
  static Failure withNumber(MessageId message, int number, ExitCode exitCode,
                            std::string reason = {});

  MessageId message() const { return message_; }
  Form form() const { return form_; }
  ExitCode exitCode() const { return exitCode_; }
  // The text put into the message, or the number as text; empty for a line.
  const std::string& text() const { return text_; }
  int number() const { return number_; }

  // Why, in English, in one line: the words the failure was raised with,
  // or the message's English sense with its "%s" or "%d" filled in.
  std::string reason() const;

 private:
  Failure(MessageId message, Form form, std::string text, int number, ExitCode exitCode,
          std::string reason);

  MessageId message_;
  Form form_;
  std::string text_;
  int number_ = 0;
  ExitCode exitCode_;
  std::string reason_;
};

}  // namespace kantero
