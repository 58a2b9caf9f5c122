// SPDX-License-Identifier: Apache-2.0
// What kantero shows on the screen, typed from its user documentation (the
// README and kantero(1)) and kept apart from the program's own message
// list, so that a text changed in the program shows up as a failing test.
// Every test takes its screen texts from here.
//
// The texts are written in UTF-8, as kantero shows them under a UTF-8
// locale; say() gives the bytes it writes in Shift-JIS (code page 932)
// under any other locale, from a table of the code of each character typed
// here (screen_texts.cpp), never from the conversion the build makes its
// Shift-JIS texts with.
#pragma once

#include <string>

namespace kantero::testing {

enum class Charset { kShiftJis, kUtf8 };

const char* charsetName(Charset charset);
// An LC_ALL value under which kantero writes in this charset.
const char* localeOf(Charset charset);

// The text as kantero shows it in the charset: unchanged for UTF-8,
// written in code page 932 for Shift-JIS, character by character from the
// typed table (ASCII stays as it is). Throws std::invalid_argument when the
// text has a character the table lacks.
std::string say(Charset charset, const std::string& utf8);

// The message lines, without their line end.
namespace msg {
inline constexpr char kNoFileName[] = "ファイル名が指定されてません。";
inline constexpr char kFalOpen[] = "ＦＡＬファイルをオープンできません。";
inline constexpr char kFalRead[] = "ＦＡＬファイルを読み込めません。";
inline constexpr char kFalBad[] = "ＦＡＬファイルが正しく有りません。";
inline constexpr char kQ0Open[] = "入力Ｑ０ファイルをオープンできません。";
inline constexpr char kQ0Ended[] = "入力Ｑ０ファイルが途中で終りました。";
inline constexpr char kQ0ReadError[] = "入力Ｑ０ファイルの読み込み中にエラーが発生しました。";
inline constexpr char kTempOpen[] = "テンポラリーファイルをオープンできません。";
inline constexpr char kTempRead[] = "テンポラリーファイルを読み込めません。";
inline constexpr char kTempBad[] = "テンポラリーファイルの内容が異常です。";
inline constexpr char kTempEnded[] = "テンポラリーファイルが途中で終りました。";
inline constexpr char kTempReadError[] = "テンポラリーファイルの読み込み中にエラーが発生しました。";
inline constexpr char kDitherOpen[] = "ディザーファイルをオープンできません。";
inline constexpr char kDitherBad[] = "ディザーファイルが正しく有りません。";
inline constexpr char kGammaOpen[] = "ガンマーファイルをオープンできません。";
inline constexpr char kGammaBad[] = "ガンマーファイルが正しく有りません。";
inline constexpr char kPrinterOff[] = "プリンターの電源を入れてください。";
inline constexpr char kPrinterUnusable[] = "プリンターが使用できません(2)";
inline constexpr char kNotAllTaken[] = "全部、出力出来なかったの ;_;";
inline constexpr char kPrinted[] = "印刷は終了しました。";
// The CUPS filter's raster stream, in the words of the KNP picture's texts
// (the filter writes their English sense; these stand for the screen of a
// front end that shows them).
inline constexpr char kRasterOpen[] = "ラスターファイルをオープンできません。";
inline constexpr char kRasterBad[] = "ラスターファイルが正しく有りません。";
inline constexpr char kRasterEnded[] = "ラスターファイルが途中で終りました。";
inline constexpr char kRasterReadError[] = "ラスターファイルの読み込み中にエラーが発生しました。";
// A converter that is missing or failed, by the picture format.
inline constexpr char kJpgMissing[] = "ＪＰＧプラグが見つかりません。";
inline constexpr char kTifMissing[] = "ＴＩＦプラグが見つかりません。";
inline constexpr char kBmpMissing[] = "ＢＭＰプラグが見つかりません。";
inline constexpr char kGifMissing[] = "ＧＩＦプラグが見つかりません。";
inline constexpr char kMagMissing[] = "ＭＡＧプラグが見つかりません。";
inline constexpr char kPiMissing[] = "ＰＩプラグが見つかりません。";
inline constexpr char kPngMissing[] = "ＰＮＧプラグが見つかりません。";
inline constexpr char kWebpMissing[] = "ＷＥＢＰプラグが見つかりません。";
inline constexpr char kHeifMissing[] = "ＨＥＩＦプラグが見つかりません。";
// The texts with a place for an argument (%s) or a number (%d), as the
// program holds them; each carries its own line end.
inline constexpr char kParameterError[] = "パラメタ（%s）の指定が間違っています．\n";
inline constexpr char kUnfamiliarFormat[] = "未知のファイルフォーマットです(%s)。\n";
inline constexpr char kPrinterUnusableAs[] = "プリンターが使用できません(%d)\n";
inline constexpr char kProgress[] = "%3d/%3d\r";
// The usage text, ten lines. The nine of the table are 74 bytes each in
// Shift-JIS (a half-width katakana takes one byte, every other Japanese
// character two).
inline constexpr char kUsage[] =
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
}  // namespace msg

// The first line of every run, the same bytes in either charset.
inline const std::string kBanner = "ZOR-VIK graphics controler for PC-9801 Ver 1.00\n";

// The screen pieces as a UTF-8 run shows them. The printer prompt ends
// with a carriage return only; once the printer answers, kPromptBlank
// overwrites it with blanks.
inline const std::string kPrompt = std::string("\r") + msg::kPrinterOff;
inline const std::string kPromptBlank = "\r" + std::string(34, ' ') + "\r";
inline const std::string kUnusable = std::string(msg::kPrinterUnusable) + "\n";
inline const std::string kNotAll = std::string(msg::kNotAllTaken) + "\n";
inline const std::string kFinished = std::string(msg::kPrinted) + "\n";

// The same pieces in either charset.
std::string usage(Charset charset);
// The prompt shown before the wait and blanked once the printer answered.
std::string prompt(Charset charset);
// A message line with its line end.
std::string line(Charset charset, const std::string& utf8);
std::string finished(Charset charset);
// The parameter error; the argument goes in as the bytes given.
std::string parameterError(Charset charset, const std::string& argument);
// The unfamiliar-format message; the name goes in as the bytes given.
std::string unfamiliarFormat(Charset charset, const std::string& name);
// The progress line after source row `done` of `total` was read.
std::string progress(int done, int total);

}  // namespace kantero::testing
