// SPDX-License-Identifier: Apache-2.0
// The message list against the texts typed in support/screen_texts.h: each
// message in UTF-8 as typed, and in Shift-JIS as the bytes of code page 932
// that the support table gives for each character, never through the
// conversion the build makes the program's Shift-JIS texts with.
#include "common/messages.h"

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/screen_texts.h"

namespace kantero {
namespace {

using testing::Charset;
namespace msg = testing::msg;

// The banner without its line end (the screen adds it).
const std::string kBannerText = testing::kBanner.substr(0, testing::kBanner.size() - 1);

struct Message {
  MessageId id;
  std::string utf8;
};

// One row per message of the program, in the order of MessageId.
const std::vector<Message>& typedMessages() {
  static const std::vector<Message> messages = {
      {MessageId::kBanner, kBannerText},
      {MessageId::kUsage, msg::kUsage},
      {MessageId::kParameterError, msg::kParameterError},
      {MessageId::kNoFileName, msg::kNoFileName},
      {MessageId::kUnknownFormat, msg::kUnfamiliarFormat},
      {MessageId::kJpgConverterMissing, msg::kJpgMissing},
      {MessageId::kTifConverterMissing, msg::kTifMissing},
      {MessageId::kBmpConverterMissing, msg::kBmpMissing},
      {MessageId::kGifConverterMissing, msg::kGifMissing},
      {MessageId::kMagConverterMissing, msg::kMagMissing},
      {MessageId::kPiConverterMissing, msg::kPiMissing},
      {MessageId::kPngConverterMissing, msg::kPngMissing},
      {MessageId::kWebpConverterMissing, msg::kWebpMissing},
      {MessageId::kHeifConverterMissing, msg::kHeifMissing},
      {MessageId::kSizeFileOpen, msg::kFalOpen},
      {MessageId::kSizeFileRead, msg::kFalRead},
      {MessageId::kSizeFileBad, msg::kFalBad},
      {MessageId::kRawOpen, msg::kQ0Open},
      {MessageId::kRawEnded, msg::kQ0Ended},
      {MessageId::kRawReadError, msg::kQ0ReadError},
      {MessageId::kPrintFinished, msg::kPrinted},
      {MessageId::kProgress, msg::kProgress},
      {MessageId::kTempOpen, msg::kTempOpen},
      {MessageId::kTempRead, msg::kTempRead},
      {MessageId::kTempAbnormal, msg::kTempBad},
      {MessageId::kTempEnded, msg::kTempEnded},
      {MessageId::kTempReadError, msg::kTempReadError},
      {MessageId::kDitherOpen, msg::kDitherOpen},
      {MessageId::kDitherBad, msg::kDitherBad},
      {MessageId::kGammaOpen, msg::kGammaOpen},
      {MessageId::kGammaBad, msg::kGammaBad},
      {MessageId::kPrinterPrompt, testing::kPrompt},
      {MessageId::kPrinterPromptBlank, testing::kPromptBlank},
      {MessageId::kPrinterUnusable, msg::kPrinterUnusableAs},
      {MessageId::kNotAllOutput, msg::kNotAllTaken},
      {MessageId::kRasterOpen, msg::kRasterOpen},
      {MessageId::kRasterBad, msg::kRasterBad},
      {MessageId::kRasterEnded, msg::kRasterEnded},
      {MessageId::kRasterReadError, msg::kRasterReadError},
  };
  return messages;
}

TEST(MessageTable, EveryMessageIsItsTypedTextInBothCharsets) {
  std::set<MessageId> seen;
  for (const Message& m : typedMessages()) {
    SCOPED_TRACE(m.utf8);
    seen.insert(m.id);
    EXPECT_EQ(messageText(m.id, true), m.utf8);
    EXPECT_EQ(messageText(m.id, false), testing::say(Charset::kShiftJis, m.utf8));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(MessageId::kCount)) << "a message has no typed text";
}

// A few texts as whole bytes, typed from code page 932, which also check
// the support table they share with every other test.
TEST(MessageTable, ShiftJisBytesOfTheMarksThatMatter) {
  struct Case {
    MessageId id;
    const char* part;
  };
  const Case cases[] = {
      // 1 ～ 2500: the full-width wave is 81 60.
      {MessageId::kUsage, "1 \x81\x60 2500"},
      // ｵﾌｾｯﾄ, half-width katakana, one byte each.
      {MessageId::kUsage, "\xB5\xCC\xBE\xAF\xC4"},
      // パラメタ（%s）の指定が間違っています．
      {MessageId::kParameterError,
       "\x83\x70\x83\x89\x83\x81\x83\x5E\x81\x69%s\x81\x6A\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4"
       "\x88\xE1\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x44\n"},
      // エラーが発生しました。
      {MessageId::kTempReadError,
       "\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42"},
  };
  for (const Case& c : cases) {
    const std::string text = messageText(c.id, false);
    EXPECT_NE(text.find(c.part), std::string::npos) << static_cast<int>(c.id);
    EXPECT_NE(testing::say(Charset::kShiftJis, messageText(c.id, true)).find(c.part),
              std::string::npos)
        << static_cast<int>(c.id);
  }
}

TEST(MessageTable, UsageTableLinesAre74BytesInShiftJis) {
  std::string usage = messageText(MessageId::kUsage, false);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = usage.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(usage.substr(start, nl - start));
  }
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(start, usage.size()) << "the usage text ends with a line end";
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 74u) << "line " << i + 1;
}

}  // namespace
}  // namespace kantero
