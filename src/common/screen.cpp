// SPDX-License-Identifier: Apache-2.0
#include "common/screen.h"

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace kantero {

Screen::Screen(FILE* out, bool utf8)
    : out_(out), utf8_(utf8), terminal_(isatty(fileno(out)) == 1) {}

void Screen::put(const char* bytes, size_t length) { std::fwrite(bytes, 1, length, out_); }

void Screen::put(const char* text) { put(text, std::strlen(text)); }

void Screen::show(MessageId id) { put(messageText(id, utf8_)); }

void Screen::write(const char* text) { put(text); }

void Screen::showLine(MessageId id) {
  put(messageText(id, utf8_));
  put("\n", 1);
}

void Screen::showReplacing(MessageId id, const char* conversion, const char* replacement) {
  const char* text = messageText(id, utf8_);
  const char* at = std::strstr(text, conversion);
  if (at == nullptr) {
    put(text);
    return;
  }
  put(text, static_cast<size_t>(at - text));
  put(replacement);
  put(at + 2);
}

void Screen::showWithText(MessageId id, const char* text) { showReplacing(id, "%s", text); }

void Screen::showWithNumber(MessageId id, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  showReplacing(id, "%d", digits);
}

void Screen::showFailure(const Failure& failure) {
  switch (failure.form()) {
    case Failure::Form::kLine: showLine(failure.message()); break;
    case Failure::Form::kWithText: showWithText(failure.message(), failure.text().c_str()); break;
    case Failure::Form::kWithNumber: showWithNumber(failure.message(), failure.number()); break;
  }
}

void Screen::showProgress(int done, int total) {
  char line[32];
  int length =
      std::snprintf(line, sizeof line, messageText(MessageId::kProgress, utf8_), done, total);
  put(line, static_cast<size_t>(length));
  if (terminal_) flush();
}

void Screen::showPrompt(MessageId id) {
  show(id);
  flush();
}

void Screen::flush() { std::fflush(out_); }

namespace {

// The character set a locale name gives: the part after '.' and before '@'
// ("en_US.UTF-8@euro" gives "UTF-8").
bool namesUtf8(const char* locale) {
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return false;
  const char* start = dot + 1;
  const char* at = std::strchr(start, '@');
  const size_t length = at != nullptr ? static_cast<size_t>(at - start) : std::strlen(start);
  return (length == 5 && strncasecmp(start, "UTF-8", 5) == 0) ||
         (length == 4 && strncasecmp(start, "utf8", 4) == 0);
}

}  // namespace

bool localeIsUtf8() {
  if (std::setlocale(LC_ALL, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  }
  // A locale that is named but not installed (common over ssh): the name
  // the user gave still says what the terminal shows.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return namesUtf8(value);
  }
  return false;
}

}  // namespace kantero
