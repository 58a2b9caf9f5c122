// SPDX-License-Identifier: Apache-2.0
// Every text kantero shows, in one list, in the order of MessageId.
//
// The list is written once, in UTF-8. The build makes the Shift-JIS (code
// page 932) form of each text from it (make_shift_jis.cpp), so that the two
// can never say different things. A text may hold one "%s" or one "%d",
// which the screen replaces (screen.h). Beside each text stands its English
// sense: the reason a Failure gives when it is raised without words of its
// own, for the front ends that speak English (the CUPS filter's ERROR:
// lines, a printer application's job log). The messages of the converters
// come from src/convert/converters.list (common/converter_messages.h, made
// by the build).
//
// KANTERO_MESSAGES(M) calls M(id, text, English text) once per message.
#pragma once

#include "common/converter_messages.h"

// clang-format off
#define KANTERO_MESSAGES(M) \
  M(kBanner, "ZOR-VIK graphics controler for PC-9801 Ver 1.00", "the banner") \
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
    "                                  [ -1:ｾﾝﾀﾘﾝｸﾞする, 0 ～ 用紙ｻｲｽﾞ ] (-1,0)\n", \
    "usage: kantero [options] filename") \
  M(kParameterError, "パラメタ（%s）の指定が間違っています．\n", "the parameter %s is wrong") \
  M(kNoFileName, "ファイル名が指定されてません。", "no file name was given") \
  M(kUnknownFormat, "未知のファイルフォーマットです(%s)。\n", "%s is in no format kantero knows") \
  KANTERO_CONVERTER_MESSAGES(M) \
  M(kSizeFileOpen, "ＦＡＬファイルをオープンできません。", "cannot open the size file (.fal)") \
  M(kSizeFileRead, "ＦＡＬファイルを読み込めません。", "cannot read the size file (.fal)") \
  M(kSizeFileBad, "ＦＡＬファイルが正しく有りません。", "the size file (.fal) is not right") \
  M(kRawOpen, "入力Ｑ０ファイルをオープンできません。", "cannot open the raw RGB picture") \
  M(kRawEnded, "入力Ｑ０ファイルが途中で終りました。", "the raw RGB picture ends early") \
  M(kRawReadError, "入力Ｑ０ファイルの読み込み中にエラーが発生しました。", \
    "reading the raw RGB picture failed") \
  M(kPrintFinished, "印刷は終了しました。", "the page has been printed") \
  M(kProgress, "%3d/%3d\r", "the rows of the picture read so far") \
  M(kTempOpen, "テンポラリーファイルをオープンできません。", "cannot open the KNP picture") \
  M(kTempRead, "テンポラリーファイルを読み込めません。", "cannot read the KNP picture") \
  M(kTempAbnormal, "テンポラリーファイルの内容が異常です。", "the KNP picture is not right") \
  M(kTempEnded, "テンポラリーファイルが途中で終りました。", "the KNP picture ends early") \
  M(kTempReadError, "テンポラリーファイルの読み込み中にエラーが発生しました。", \
    "reading the KNP picture failed") \
  M(kDitherOpen, "ディザーファイルをオープンできません。", "cannot open the dither file (.dth)") \
  M(kDitherBad, "ディザーファイルが正しく有りません。", "the dither file (.dth) is not right") \
  M(kGammaOpen, "ガンマーファイルをオープンできません。", "cannot open the density file (.gma)") \
  M(kGammaBad, "ガンマーファイルが正しく有りません。", "the density file (.gma) is not right") \
  M(kPrinterPrompt, "\rプリンターの電源を入れてください。", "please switch the printer on") \
  M(kPrinterPromptBlank, "\r                                  \r", "the printer answered") \
  M(kPrinterUnusable, "プリンターが使用できません(%d)\n", "the printer cannot be used (%d)") \
  M(kNotAllOutput, "全部、出力出来なかったの ;_;", "the printer did not take all the data") \
  M(kRasterOpen, "ラスターファイルをオープンできません。", "cannot open the raster stream") \
  M(kRasterBad, "ラスターファイルが正しく有りません。", "the raster stream cannot be printed") \
  M(kRasterEnded, "ラスターファイルが途中で終りました。", "the raster stream ends early") \
  M(kRasterReadError, "ラスターファイルの読み込み中にエラーが発生しました。", \
    "reading the raster stream failed")
// clang-format on
