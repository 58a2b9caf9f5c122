// SPDX-License-Identifier: Apache-2.0
#include "support/screen_texts.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kantero::testing {
namespace {

// The code page 932 bytes of every character that kantero's texts use
// beyond ASCII, from the code page's table: a full-width or Japanese
// character is two bytes (the full-width wave "～", U+FF5E, is 81 60), a
// half-width katakana one byte.
struct Code {
  const char* utf8;
  const char* shiftJis;
};
// clang-format off
const Code kCodePage932[] = {
{"、", "\x81\x41"}, {"。", "\x81\x42"}, {"．", "\x81\x44"}, {"ー", "\x81\x5B"}, {"～", "\x81\x60"},
    {"（", "\x81\x69"}, {"）", "\x81\x6A"}, {"０", "\x82\x4F"}, {"Ａ", "\x82\x60"}, {"Ｂ", "\x82\x61"},
    {"Ｅ", "\x82\x64"}, {"Ｆ", "\x82\x65"}, {"Ｇ", "\x82\x66"}, {"Ｈ", "\x82\x67"}, {"Ｉ", "\x82\x68"},
    {"Ｊ", "\x82\x69"}, {"Ｌ", "\x82\x6B"}, {"Ｍ", "\x82\x6C"}, {"Ｎ", "\x82\x6D"}, {"Ｐ", "\x82\x6F"},
    {"Ｑ", "\x82\x70"}, {"Ｔ", "\x82\x73"}, {"Ｗ", "\x82\x76"}, {"い", "\x82\xA2"}, {"か", "\x82\xA9"},
    {"が", "\x82\xAA"}, {"き", "\x82\xAB"}, {"く", "\x82\xAD"}, {"さ", "\x82\xB3"}, {"し", "\x82\xB5"},
    {"す", "\x82\xB7"}, {"せ", "\x82\xB9"}, {"た", "\x82\xBD"}, {"だ", "\x82\xBE"}, {"っ", "\x82\xC1"},
    {"つ", "\x82\xC2"}, {"て", "\x82\xC4"}, {"で", "\x82\xC5"}, {"な", "\x82\xC8"}, {"に", "\x82\xC9"},
    {"の", "\x82\xCC"}, {"は", "\x82\xCD"}, {"ま", "\x82\xDC"}, {"み", "\x82\xDD"}, {"め", "\x82\xDF"},
    {"り", "\x82\xE8"}, {"る", "\x82\xE9"}, {"れ", "\x82\xEA"}, {"を", "\x82\xF0"}, {"ん", "\x82\xF1"},
    {"ァ", "\x83\x40"}, {"ィ", "\x83\x42"}, {"イ", "\x83\x43"}, {"エ", "\x83\x47"}, {"ォ", "\x83\x48"},
    {"オ", "\x83\x49"}, {"ガ", "\x83\x4B"}, {"グ", "\x83\x4F"}, {"サ", "\x83\x54"}, {"ザ", "\x83\x55"}, {"ス", "\x83\x58"},
    {"ズ", "\x83\x59"}, {"セ", "\x83\x5A"}, {"タ", "\x83\x5E"}, {"ッ", "\x83\x62"}, {"テ", "\x83\x65"},
    {"デ", "\x83\x66"}, {"ト", "\x83\x67"}, {"ド", "\x83\x68"}, {"パ", "\x83\x70"}, {"フ", "\x83\x74"},
    {"ブ", "\x83\x75"}, {"プ", "\x83\x76"}, {"ポ", "\x83\x7C"}, {"マ", "\x83\x7D"}, {"メ", "\x83\x81"},
    {"ラ", "\x83\x89"}, {"リ", "\x83\x8A"}, {"ル", "\x83\x8B"}, {"ン", "\x83\x93"}, {"暗", "\x88\xC3"},
    {"異", "\x88\xD9"}, {"違", "\x88\xE1"}, {"域", "\x88\xE6"}, {"印", "\x88\xF3"}, {"横", "\x89\xA1"},
    {"外", "\x8A\x4F"}, {"拡", "\x8A\x67"}, {"間", "\x8A\xD4"}, {"空", "\x8B\xF3"}, {"見", "\x8C\xA9"},
    {"源", "\x8C\xB9"}, {"誤", "\x8C\xEB"}, {"号", "\x8D\x86"}, {"込", "\x8D\x9E"}, {"差", "\x8D\xB7"},
    {"刷", "\x8D\xFC"}, {"散", "\x8E\x55"}, {"使", "\x8E\x67"}, {"指", "\x8E\x77"}, {"紙", "\x8E\x86"},
    {"字", "\x8E\x9A"}, {"終", "\x8F\x49"}, {"縦", "\x8F\x63"}, {"出", "\x8F\x6F"}, {"書", "\x8F\x91"},
    {"省", "\x8F\xC8"}, {"常", "\x8F\xED"}, {"色", "\x90\x46"}, {"数", "\x90\x94"}, {"正", "\x90\xB3"},
    {"生", "\x90\xB6"}, {"全", "\x91\x53"}, {"値", "\x92\x6C"}, {"知", "\x92\x6D"}, {"中", "\x92\x86"},
    {"定", "\x92\xE8"}, {"電", "\x93\x64"}, {"途", "\x93\x72"}, {"度", "\x93\x78"}, {"読", "\x93\xC7"},
    {"内", "\x93\xE0"}, {"入", "\x93\xFC"}, {"濃", "\x94\x5A"}, {"発", "\x94\xAD"}, {"番", "\x94\xD4"},
    {"部", "\x95\x94"}, {"補", "\x95\xE2"}, {"法", "\x96\x40"}, {"未", "\x96\xA2"}, {"名", "\x96\xBC"},
    {"明", "\x96\xBE"}, {"有", "\x97\x4C"}, {"容", "\x97\x65"}, {"用", "\x97\x70"}, {"葉", "\x97\x74"},
    {"来", "\x97\x88"}, {"略", "\x97\xAA"}, {"了", "\x97\xB9"}, {"力", "\x97\xCD"}, {"ｯ", "\xAF"},
    {"ｲ", "\xB2"}, {"ｵ", "\xB5"}, {"ｸ", "\xB8"}, {"ｻ", "\xBB"}, {"ｽ", "\xBD"}, {"ｾ", "\xBE"},
    {"ﾀ", "\xC0"}, {"ﾄ", "\xC4"}, {"ﾌ", "\xCC"}, {"ﾘ", "\xD8"}, {"ﾝ", "\xDD"}, {"ﾞ", "\xDE"},
};
// clang-format on

// The length of the UTF-8 character that starts with byte b.
size_t characterLength(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  return 4;
}

// The text with its one %s or %d replaced.
std::string replaced(const std::string& format, const char* conversion,
                     const std::string& replacement) {
  const size_t at = format.find(conversion);
  if (at == std::string::npos) throw std::invalid_argument("no " + std::string(conversion));
  return format.substr(0, at) + replacement + format.substr(at + 2);
}

}  // namespace

const char* charsetName(Charset charset) {
  return charset == Charset::kShiftJis ? "ShiftJis" : "Utf8";
}

const char* localeOf(Charset charset) { return charset == Charset::kShiftJis ? "C" : "C.UTF-8"; }

std::string say(Charset charset, const std::string& utf8) {
  if (charset == Charset::kUtf8) return utf8;
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = characterLength(static_cast<unsigned char>(utf8[i]));
    if (length == 1) {
      out += utf8[i++];
      continue;
    }
    const std::string character = utf8.substr(i, length);
    const Code* found = nullptr;
    for (const Code& code : kCodePage932) {
      if (character == code.utf8) found = &code;
    }
    if (found == nullptr) {
      throw std::invalid_argument("no code page 932 code typed for \"" + character + "\" in " +
                                  utf8);
    }
    out += found->shiftJis;
    i += length;
  }
  return out;
}

std::string usage(Charset charset) { return say(charset, msg::kUsage); }

std::string prompt(Charset charset) { return say(charset, kPrompt) + kPromptBlank; }

std::string line(Charset charset, const std::string& utf8) { return say(charset, utf8) + "\n"; }

std::string finished(Charset charset) { return line(charset, msg::kPrinted); }

std::string parameterError(Charset charset, const std::string& argument) {
  return replaced(say(charset, msg::kParameterError), "%s", argument);
}

std::string unfamiliarFormat(Charset charset, const std::string& name) {
  return replaced(say(charset, msg::kUnfamiliarFormat), "%s", name);
}

std::string progress(int done, int total) {
  char text[32];
  std::snprintf(text, sizeof text, msg::kProgress, done, total);
  return text;
}

}  // namespace kantero::testing
