// Every text kantero shows, in one table, and the functions that show them.
//
// Each message is kept twice: in UTF-8 and in Shift-JIS (code page 932).
// selectMessageEncoding() picks one for the whole run from the C library's
// locale: UTF-8 when the locale's character set is UTF-8, Shift-JIS
// otherwise. All output goes to standard output; a text named by the user (a
// file name, an argument) is written as the bytes the user gave.
#pragma once

#include <cstddef>

namespace kantero {

enum class MessageId {
  kBanner,
  kUsage,
  kParameterError,
  kNoFileName,
  kUnknownFormat,
  kJpgConverterMissing,
  kTifConverterMissing,
  kBmpConverterMissing,
  kGifConverterMissing,
  kMagConverterMissing,
  kPiConverterMissing,
  kPngConverterMissing,
  kWebpConverterMissing,
  kHeifConverterMissing,
  kSizeFileOpen,
  kSizeFileRead,
  kSizeFileBad,
  kRawOpen,
  kRawEnded,
  kRawReadError,
  kPrintFinished,
  kProgress,
  kTempOpen,
  kTempRead,
  kTempAbnormal,
  kTempEnded,
  kTempReadError,
  kDitherOpen,
  kDitherBad,
  kGammaOpen,
  kGammaBad,
  kPrinterPrompt,
  kPrinterPromptBlank,
  kPrinterUnusable,
  kNotAllOutput,
  kCount
};

// Reads the locale (setlocale(LC_ALL, "")) and chooses the output encoding.
void selectMessageEncoding();
// Chooses the encoding directly; for tests.
void useUtf8Messages(bool utf8);

// The text of a message in the chosen encoding, and in either encoding.
const char* messageText(MessageId id);
const char* messageText(MessageId id, bool utf8);

// Shows a message as it stands (no line end added).
void show(MessageId id);
// Shows a message followed by a line end.
void showLine(MessageId id);
// Shows a message that holds one "%s", replaced by the bytes of text.
void showWithText(MessageId id, const char* text);
// Shows a message that holds one "%d", replaced by number.
void showWithNumber(MessageId id, int number);
// Shows the progress line "%3d/%3d\r".
void showProgress(int done, int total);
// Pushes what has been shown to the terminal. The prompt and the progress
// line call it themselves when standard output is a terminal.
void flushMessages();

}  // namespace kantero
