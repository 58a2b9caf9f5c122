// SPDX-License-Identifier: Apache-2.0
#include "common/failure.h"

#include <utility>

namespace kantero {

Failure::Failure(MessageId message, ExitCode exitCode, std::string reason)
    : Failure(message, Form::kLine, std::string(), 0, exitCode, std::move(reason)) {}

Failure::Failure(MessageId message, Form form, std::string text, int number, ExitCode exitCode,
                 std::string reason)
    : message_(message),
      form_(form),
      text_(std::move(text)),
      number_(number),
      exitCode_(exitCode),
      reason_(std::move(reason)) {}

Failure Failure::withText(MessageId message, std::string text, ExitCode exitCode,
                          std::string reason) {
  return Failure(message, Form::kWithText, std::move(text), 0, exitCode, std::move(reason));
}

Failure Failure::withNumber(MessageId message, int number, ExitCode exitCode, std::string reason) {
  return Failure(message, Form::kWithNumber, std::to_string(number), number, exitCode,
                 std::move(reason));
}

std::string Failure::reason() const {
  if (!reason_.empty()) return reason_;
  std::string english = messageInEnglish(message_);
  const char* conversion = form_ == Form::kWithText ? "%s" : "%d";
  const size_t at = english.find(conversion);
  if (form_ != Form::kLine && at != std::string::npos) english.replace(at, 2, text_);
  return english;
}

}  // namespace kantero
