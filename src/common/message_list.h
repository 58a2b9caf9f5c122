// Every text kantero shows, in one list, in the order of MessageId.
//
// The list is written once, in UTF-8. The build makes the Shift-JIS (code
// page 932) form of each text from it (make_shift_jis.cpp), so that the two
// can never say different things. A text may hold one "%s" or one "%d",
// which the screen replaces (screen.h).
//
// KANTERO_MESSAGES(M) calls M(id, text) once per message.
#pragma once

// clang-format off
#define KANTERO_MESSAGES(M) \
  M(kBanner, "ZOR-VIK graphics controler for PC-9801 Ver 1.00") \
  M(kUsage, \
    "使用法 : KANTERO [options] filename\n" \
    "options:  -p数値 = 用紙サイズ    [ 0:A4, 3:B5, 5:葉書縦, 6:葉書横 ] (   0)\n" \
    "(省略値)  -x数値 = 印字横ドット数         [ 0:用紙全域, 1 ～ 2500 ] (   0)\n" \
    "          -y数値 = 印字縦ドット数         [ 0:用紙全域, 1 ～ 3800 ] (   0)\n" \
    "          -g数値 = 濃度補正テーブル番号   [ 0:外部, 1:暗 ～ 10:明 ] (   3)\n" \
    "          -d数値 = ディザーパターン   [ 0:外部, 1:Knuth, 2:Spiral ]       \n" \
    "                                      [ 3:Bayer, 4:誤差拡散 ]       (   1)\n" \
    "          -s数値 = 色空間                         [ 0:NTSC, 1:HSV ] (   0)\n" \
    "          -o数値[,数値] = 印字オフセット  { 横ｵﾌｾｯﾄ[,縦ｵﾌｾｯﾄ] }           \n" \
    "                                  [ -1:ｾﾝﾀﾘﾝｸﾞする, 0 ～ 用紙ｻｲｽﾞ ] (-1,0)\n") \
  M(kParameterError, "パラメタ（%s）の指定が間違っています．\n") \
  M(kNoFileName, "ファイル名が指定されてません。") \
  M(kUnknownFormat, "未知のファイルフォーマットです(%s)。\n") \
  M(kJpgConverterMissing, "ＪＰＧプラグが見つかりません。") \
  M(kTifConverterMissing, "ＴＩＦプラグが見つかりません。") \
  M(kBmpConverterMissing, "ＢＭＰプラグが見つかりません。") \
  M(kGifConverterMissing, "ＧＩＦプラグが見つかりません。") \
  M(kMagConverterMissing, "ＭＡＧプラグが見つかりません。") \
  M(kPiConverterMissing, "ＰＩプラグが見つかりません。") \
  M(kPngConverterMissing, "ＰＮＧプラグが見つかりません。") \
  M(kWebpConverterMissing, "ＷＥＢＰプラグが見つかりません。") \
  M(kHeifConverterMissing, "ＨＥＩＦプラグが見つかりません。") \
  M(kSizeFileOpen, "ＦＡＬファイルをオープンできません。") \
  M(kSizeFileRead, "ＦＡＬファイルを読み込めません。") \
  M(kSizeFileBad, "ＦＡＬファイルが正しく有りません。") \
  M(kRawOpen, "入力Ｑ０ファイルをオープンできません。") \
  M(kRawEnded, "入力Ｑ０ファイルが途中で終りました。") \
  M(kRawReadError, "入力Ｑ０ファイルの読み込み中にエラーが発生しました。") \
  M(kPrintFinished, "印刷は終了しました。") \
  M(kProgress, "%3d/%3d\r") \
  M(kTempOpen, "テンポラリーファイルをオープンできません。") \
  M(kTempRead, "テンポラリーファイルを読み込めません。") \
  M(kTempAbnormal, "テンポラリーファイルの内容が異常です。") \
  M(kTempEnded, "テンポラリーファイルが途中で終りました。") \
  M(kTempReadError, "テンポラリーファイルの読み込み中にエラーが発生しました。") \
  M(kDitherOpen, "ディザーファイルをオープンできません。") \
  M(kDitherBad, "ディザーファイルが正しく有りません。") \
  M(kGammaOpen, "ガンマーファイルをオープンできません。") \
  M(kGammaBad, "ガンマーファイルが正しく有りません。") \
  M(kPrinterPrompt, "\rプリンターの電源を入れてください。") \
  M(kPrinterPromptBlank, "\r                                  \r") \
  M(kPrinterUnusable, "プリンターが使用できません(%d)\n") \
  M(kNotAllOutput, "全部、出力出来なかったの ;_;")
// clang-format on
