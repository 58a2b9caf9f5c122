#include "common/messages.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace kantero {
namespace {

struct MessageText {
  const char* utf8;
  const char* shiftJis;
};

// In the order of MessageId. The Shift-JIS column is the same text in code
// page 932; a test checks that the two columns agree.
// clang-format off
const MessageText kMessages[] = {
    {"ZOR-VIK graphics controler for PC-9801 Ver 1.00",
     "ZOR-VIK graphics controler for PC-9801 Ver 1.00"},  // kBanner
    {"使用法 : KANTERO [options] filename\noptions:  -p数値 = 用紙サイズ    [ 0:A4, 3:B5, 5:葉書縦, 6:葉書横 ] (   0)\n(省略値)  -x数値 = 印字横ドット数         [ 0:用紙全域, 1 ～ 2500 ] (   0)\n          -y数値 = 印字縦ドット数         [ 0:用紙全域, 1 ～ 3800 ] (   0)\n          -g数値 = 濃度補正テーブル番号   [ 0:外部, 1:暗 ～ 10:明 ] (   3)\n          -d数値 = ディザーパターン   [ 0:外部, 1:Knuth, 2:Spiral ]       \n                                      [ 3:Bayer, 4:誤差拡散 ]       (   1)\n          -s数値 = 色空間                         [ 0:NTSC, 1:HSV ] (   0)\n          -o数値[,数値] = 印字オフセット  { 横ｵﾌｾｯﾄ[,縦ｵﾌｾｯﾄ] }           \n                                  [ -1:ｾﾝﾀﾘﾝｸﾞする, 0 ～ 用紙ｻｲｽﾞ ] (-1,0)\n",
     "\x8Eg\x97p\x96@ : KANTERO [options] filename\noptions:  -p\x90\x94\x92l = \x97p\x8E\x86\x83T\x83" "C\x83Y    [ 0:A4, 3:B5, 5:\x97t\x8F\x91\x8F" "c, 6:\x97t\x8F\x91\x89\xA1 ] (   0)\n(\x8F\xC8\x97\xAA\x92l)  -x\x90\x94\x92l = \x88\xF3\x8E\x9A\x89\xA1\x83h\x83" "b\x83g\x90\x94         [ 0:\x97p\x8E\x86\x91S\x88\xE6, 1 \x81` 2500 ] (   0)\n          -y\x90\x94\x92l = \x88\xF3\x8E\x9A\x8F" "c\x83h\x83" "b\x83g\x90\x94         [ 0:\x97p\x8E\x86\x91S\x88\xE6, 1 \x81` 3800 ] (   0)\n          -g\x90\x94\x92l = \x94Z\x93x\x95\xE2\x90\xB3\x83" "e\x81[\x83u\x83\x8B\x94\xD4\x8D\x86   [ 0:\x8AO\x95\x94, 1:\x88\xC3 \x81` 10:\x96\xBE ] (   3)\n          -d\x90\x94\x92l = \x83" "f\x83" "B\x83U\x81[\x83p\x83^\x81[\x83\x93   [ 0:\x8AO\x95\x94, 1:Knuth, 2:Spiral ]       \n                                      [ 3:Bayer, 4:\x8C\xEB\x8D\xB7\x8Ag\x8EU ]       (   1)\n          -s\x90\x94\x92l = \x90" "F\x8B\xF3\x8A\xD4                         [ 0:NTSC, 1:HSV ] (   0)\n          -o\x90\x94\x92l[,\x90\x94\x92l] = \x88\xF3\x8E\x9A\x83I\x83t\x83Z\x83" "b\x83g  { \x89\xA1\xB5\xCC\xBE\xAF\xC4[,\x8F" "c\xB5\xCC\xBE\xAF\xC4] }           \n                                  [ -1:\xBE\xDD\xC0\xD8\xDD\xB8\xDE\x82\xB7\x82\xE9, 0 \x81` \x97p\x8E\x86\xBB\xB2\xBD\xDE ] (-1,0)\n"},  // kUsage
    {"パラメタ（%s）の指定が間違っています．\n",
     "\x83p\x83\x89\x83\x81\x83^\x81i%s\x81j\x82\xCC\x8Ew\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "D\n"},  // kParameterError
    {"ファイル名が指定されてません。",
     "\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kNoFileName
    {"未知のファイルフォーマットです(%s)。\n",
     "\x96\xA2\x92m\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xC5\x82\xB7(%s)\x81" "B\n"},  // kUnknownFormat
    {"ＪＰＧプラグが見つかりません。",
     "\x82i\x82o\x82" "f\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kJpgConverterMissing
    {"ＴＩＦプラグが見つかりません。",
     "\x82s\x82h\x82" "e\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kTifConverterMissing
    {"ＢＭＰプラグが見つかりません。",
     "\x82" "a\x82l\x82o\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kBmpConverterMissing
    {"ＧＩＦプラグが見つかりません。",
     "\x82" "f\x82h\x82" "e\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kGifConverterMissing
    {"ＭＡＧプラグが見つかりません。",
     "\x82l\x82`\x82" "f\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kMagConverterMissing
    {"ＰＩプラグが見つかりません。",
     "\x82o\x82h\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kPiConverterMissing
    {"ＰＮＧプラグが見つかりません。",
     "\x82o\x82m\x82" "f\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kPngConverterMissing
    {"ＷＥＢＰプラグが見つかりません。",
     "\x82v\x82" "d\x82" "a\x82o\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kWebpConverterMissing
    {"ＨＥＩＦプラグが見つかりません。",
     "\x82g\x82" "d\x82h\x82" "e\x83v\x83\x89\x83O\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kHeifConverterMissing
    {"ＦＡＬファイルをオープンできません。",
     "\x82" "e\x82`\x82k\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kSizeFileOpen
    {"ＦＡＬファイルを読み込めません。",
     "\x82" "e\x82`\x82k\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kSizeFileRead
    {"ＦＡＬファイルが正しく有りません。",
     "\x82" "e\x82`\x82k\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x97L\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kSizeFileBad
    {"入力Ｑ０ファイルをオープンできません。",
     "\x93\xFC\x97\xCD\x82p\x82O\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kRawOpen
    {"入力Ｑ０ファイルが途中で終りました。",
     "\x93\xFC\x97\xCD\x82p\x82O\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x93r\x92\x86\x82\xC5\x8FI\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81" "B"},  // kRawEnded
    {"入力Ｑ０ファイルの読み込み中にエラーが発生しました。",
     "\x93\xFC\x97\xCD\x82p\x82O\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86\x82\xC9\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B"},  // kRawReadError
    {"印刷は終了しました。",
     "\x88\xF3\x8D\xFC\x82\xCD\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B"},  // kPrintFinished
    {"%3d/%3d\r",
     "%3d/%3d\r"},  // kProgress
    {"テンポラリーファイルをオープンできません。",
     "\x83" "e\x83\x93\x83|\x83\x89\x83\x8A\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kTempOpen
    {"テンポラリーファイルを読み込めません。",
     "\x83" "e\x83\x93\x83|\x83\x89\x83\x8A\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kTempRead
    {"テンポラリーファイルの内容が異常です。",
     "\x83" "e\x83\x93\x83|\x83\x89\x83\x8A\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x93\xE0\x97" "e\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\x81" "B"},  // kTempAbnormal
    {"テンポラリーファイルが途中で終りました。",
     "\x83" "e\x83\x93\x83|\x83\x89\x83\x8A\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x93r\x92\x86\x82\xC5\x8FI\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81" "B"},  // kTempEnded
    {"テンポラリーファイルの読み込み中にエラーが発生しました。",
     "\x83" "e\x83\x93\x83|\x83\x89\x83\x8A\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86\x82\xC9\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B"},  // kTempReadError
    {"ディザーファイルをオープンできません。",
     "\x83" "f\x83" "B\x83U\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kDitherOpen
    {"ディザーファイルが正しく有りません。",
     "\x83" "f\x83" "B\x83U\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x97L\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kDitherBad
    {"ガンマーファイルをオープンできません。",
     "\x83K\x83\x93\x83}\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kGammaOpen
    {"ガンマーファイルが正しく有りません。",
     "\x83K\x83\x93\x83}\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x97L\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B"},  // kGammaBad
    {"\rプリンターの電源を入れてください。",
     "\r\x83v\x83\x8A\x83\x93\x83^\x81[\x82\xCC\x93" "d\x8C\xB9\x82\xF0\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B"},  // kPrinterPrompt
    {"\r                                  \r",
     "\r                                  \r"},  // kPrinterPromptBlank
    {"プリンターが使用できません(%d)\n",
     "\x83v\x83\x8A\x83\x93\x83^\x81[\x82\xAA\x8Eg\x97p\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1(%d)\n"},  // kPrinterUnusable
    {"全部、出力出来なかったの ;_;",
     "\x91S\x95\x94\x81" "A\x8Fo\x97\xCD\x8Fo\x97\x88\x82\xC8\x82\xA9\x82\xC1\x82\xBD\x82\xCC ;_;"},  // kNotAllOutput
};
// clang-format on

static_assert(sizeof kMessages / sizeof kMessages[0] == static_cast<size_t>(MessageId::kCount));

bool outputUtf8 = false;
bool toTerminal = false;

void put(const char* bytes, size_t length) { std::fwrite(bytes, 1, length, stdout); }
void put(const char* text) { put(text, std::strlen(text)); }

// Writes the message with its one conversion ("%s" or "%d") replaced.
void showReplacing(MessageId id, const char* conversion, const char* replacement) {
  const char* text = messageText(id);
  const char* at = std::strstr(text, conversion);
  if (at == nullptr) {
    put(text);
    return;
  }
  put(text, static_cast<size_t>(at - text));
  put(replacement);
  put(at + 2);
}

}  // namespace

void selectMessageEncoding() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  useUtf8Messages(codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0);
  toTerminal = isatty(STDOUT_FILENO) == 1;
}

void useUtf8Messages(bool utf8) { outputUtf8 = utf8; }

const char* messageText(MessageId id, bool utf8) {
  const MessageText& m = kMessages[static_cast<int>(id)];
  return utf8 ? m.utf8 : m.shiftJis;
}

const char* messageText(MessageId id) { return messageText(id, outputUtf8); }

void show(MessageId id) { put(messageText(id)); }

void showLine(MessageId id) {
  put(messageText(id));
  put("\n", 1);
}

void showWithText(MessageId id, const char* text) { showReplacing(id, "%s", text); }

void showWithNumber(MessageId id, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  showReplacing(id, "%d", digits);
}

void showProgress(int done, int total) {
  char line[32];
  int length = std::snprintf(line, sizeof line, messageText(MessageId::kProgress), done, total);
  put(line, static_cast<size_t>(length));
  if (toTerminal) std::fflush(stdout);
}

void flushMessages() { std::fflush(stdout); }

}  // namespace kantero
