// SPDX-License-Identifier: Apache-2.0
// make_shift_jis OUTPUT: writes the Shift-JIS (code page 932) form of every
// text of message_list.h to OUTPUT, as C string literals, one per message in
// the list's order, for messages.cpp to include. Part of the build: the
// list is written once, in UTF-8, and this is where its second form comes
// from. Ends with status 1, writing nothing, when a text has no code page
// 932 form.
#include <iconv.h>

#include <cstdio>
#include <string>

#include "common/message_list.h"

namespace {

const char* const kTexts[] = {
#define KANTERO_MESSAGE_TEXT(id, text, english) text,
    KANTERO_MESSAGES(KANTERO_MESSAGE_TEXT)
#undef KANTERO_MESSAGE_TEXT
};

const char* const kNames[] = {
#define KANTERO_MESSAGE_NAME(id, text, english) #id,
    KANTERO_MESSAGES(KANTERO_MESSAGE_NAME)
#undef KANTERO_MESSAGE_NAME
};

// The bytes of a UTF-8 text in code page 932; false when it has none.
bool toShiftJis(const std::string& utf8, std::string* out) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = utf8;
  out->assign(in.size() * 2 + 16, '\0');
  char* from = in.data();
  char* to = out->data();
  size_t fromLeft = in.size(), toLeft = out->size();
  bool ok =
      iconv(converter, &from, &fromLeft, &to, &toLeft) != static_cast<size_t>(-1) && fromLeft == 0;
  iconv_close(converter);
  out->resize(out->size() - toLeft);
  return ok;
}

// A C string literal of the bytes: printable ASCII as it is, everything
// else as a hexadecimal escape. An escape is closed by ending the literal
// when the next byte is a hexadecimal digit, so that it is not read into it.
std::string literal(const std::string& bytes) {
  std::string s = "\"";
  bool afterEscape = false;
  for (unsigned char c : bytes) {
    bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (afterEscape && hexDigit) s += "\" \"";
    afterEscape = false;
    if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      s += escape;
      afterEscape = true;
    }
  }
  return s + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_shift_jis OUTPUT\n");
    return 2;
  }
  std::string all = "// Made by make_shift_jis from message_list.h: the Shift-JIS texts.\n";
  for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i) {
    std::string shiftJis;
    if (!toShiftJis(kTexts[i], &shiftJis)) {
      std::fprintf(stderr, "make_shift_jis: %s has no code page 932 form\n", kNames[i]);
      return 1;
    }
    all += literal(shiftJis) + ",  // " + kNames[i] + "\n";
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(all.data(), 1, all.size(), out) != all.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
