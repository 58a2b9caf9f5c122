#include "support/screen_texts.h"

#include <iconv.h>

#include <cstdio>
#include <stdexcept>

namespace kantero::testing {
namespace {

const char* const kUsageUtf8 =
    "使用法 : KANTERO [options] filename\n"
    "options:  -p数値 = 用紙サイズ    [ 0:A4, 3:B5, 5:葉書縦, 6:葉書横 ] (   0)\n"
    "(省略値)  -x数値 = 印字横ドット数         [ 0:用紙全域, 1 ～ 2500 ] (   0)\n"
    "          -y数値 = 印字縦ドット数         [ 0:用紙全域, 1 ～ 3800 ] (   0)\n"
    "          -g数値 = 濃度補正テーブル番号   [ 0:外部, 1:暗 ～ 10:明 ] (   3)\n"
    "          -d数値 = ディザーパターン   [ 0:外部, 1:Knuth, 2:Spiral ]       \n"
    "                                      [ 3:Bayer, 4:誤差拡散 ]       (   1)\n"
    "          -s数値 = 色空間                         [ 0:NTSC, 1:HSV ] (   0)\n"
    "          -o数値[,数値] = 印字オフセット  { 横ｵﾌｾｯﾄ[,縦ｵﾌｾｯﾄ] }           \n"
    "                                  [ -1:ｾﾝﾀﾘﾝｸﾞする, 0 ～ 用紙ｻｲｽﾞ ] (-1,0)\n";

}  // namespace

const char* charsetName(Charset charset) {
  return charset == Charset::kShiftJis ? "ShiftJis" : "Utf8";
}

const char* localeOf(Charset charset) { return charset == Charset::kShiftJis ? "C" : "C.UTF-8"; }

std::string say(Charset charset, const std::string& utf8) {
  if (charset == Charset::kUtf8) return utf8;
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error("text not in CP932: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

std::string usage(Charset charset) { return say(charset, kUsageUtf8); }

std::string prompt(Charset charset) { return say(charset, kPrompt) + kPromptBlank; }

std::string line(Charset charset, const std::string& utf8) { return say(charset, utf8) + "\n"; }

std::string finished(Charset charset) { return line(charset, msg::kPrinted); }

std::string parameterError(Charset charset, const std::string& argument) {
  return say(charset, "パラメタ（") + argument + say(charset, "）の指定が間違っています．\n");
}

std::string unfamiliarFormat(Charset charset, const std::string& name) {
  return say(charset, "未知のファイルフォーマットです(") + name + say(charset, ")。\n");
}

std::string progress(int done, int total) {
  char text[32];
  std::snprintf(text, sizeof text, "%3d/%3d\r", done, total);
  return text;
}

}  // namespace kantero::testing
