#include "common/failure.h"

#include <utility>

namespace kantero {

Failure::Failure(MessageId message, ExitCode exitCode)
    : Failure(message, Form::kLine, std::string(), 0, exitCode) {}

Failure::Failure(MessageId message, Form form, std::string text, int number, ExitCode exitCode)
    : message_(message),
      form_(form),
      text_(std::move(text)),
      number_(number),
      exitCode_(exitCode) {}

Failure Failure::withText(MessageId message, std::string text, ExitCode exitCode) {
  return Failure(message, Form::kWithText, std::move(text), 0, exitCode);
}

Failure Failure::withNumber(MessageId message, int number, ExitCode exitCode) {
  return Failure(message, Form::kWithNumber, std::to_string(number), number, exitCode);
}

void Failure::show(Screen& screen) const {
  switch (form_) {
    case Form::kLine: screen.showLine(message_); break;
    case Form::kWithText: screen.showWithText(message_, text_.c_str()); break;
    case Form::kWithNumber: screen.showWithNumber(message_, number_); break;
  }
}

}  // namespace kantero
