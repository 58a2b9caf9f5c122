#include "common/screen.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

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

bool localeIsUtf8() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace kantero
