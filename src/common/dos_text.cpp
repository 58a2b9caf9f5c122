// SPDX-License-Identifier: Apache-2.0
#include "common/dos_text.h"

#include "common/input_file.h"

namespace kantero {
namespace {

constexpr int kCtrlZ = 0x1A;

bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The shared scan: `next` gives the following byte (EOF at the end),
// `back` returns the first byte that is not part of the number.
template <typename Next, typename Back>
bool scanWith(Next next, Back back, int32_t* value) {
  int c = next();
  while (isBlank(c)) c = next();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = next();
  }
  if (!isDigit(c)) {
    back(c);
    return false;
  }
  int32_t n = 0;
  for (; isDigit(c); c = next()) {
    n = n * 10 + (c - '0');
    if (n > kScanBound) n = kScanBound;
  }
  back(c);
  *value = negative ? -n : n;
  return true;
}

}  // namespace

bool DosText::open(const char* path) {
  close();
  int fd = openInputFile(path);
  if (fd < 0) return false;
  file_ = fdopen(fd, "rb");
  if (file_ == nullptr) {
    closeInputFile(fd);
    return false;
  }
  ended_ = false;
  pushed_ = EOF;
  return true;
}

void DosText::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

int DosText::get() {
  if (pushed_ != EOF) {
    int c = pushed_;
    pushed_ = EOF;
    return c;
  }
  if (ended_) return EOF;
  int c = std::getc(file_);
  if (c == kCtrlZ || c == EOF) {
    ended_ = true;
    return EOF;
  }
  if (c == '\r') {
    int following = std::getc(file_);
    if (following == '\n') return '\n';
    if (following != EOF) std::ungetc(following, file_);
  }
  return c;
}

bool DosText::readLine(char* buffer, int capacity) {
  int length = 0;
  while (length < capacity - 1) {
    int c = get();
    if (c == EOF) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return length > 0;
}

bool DosText::scanNumber(int32_t* value) {
  return scanWith([this] { return get(); },
                  [this](int c) {
                    if (c != EOF) unget(c);
                  },
                  value);
}

bool scanNumber(const char** cursor, int32_t* value) {
  const char* p = *cursor;
  bool ok = scanWith([&p] { return *p == '\0' ? EOF : static_cast<unsigned char>(*p++); },
                     [&p](int c) {
                       if (c != EOF) --p;
                     },
                     value);
  *cursor = p;
  return ok;
}

}  // namespace kantero
