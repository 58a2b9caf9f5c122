// The message table: both encodings say the same, and the usage table lines up.
#include "common/messages.h"

#include <iconv.h>

#include <string>

#include "gtest/gtest.h"

namespace kantero {
namespace {

std::string toShiftJis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8, out(utf8.size() * 2 + 16, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

TEST(MessageTable, ShiftJisColumnIsTheUtf8TextInCodePage932) {
  for (int i = 0; i < static_cast<int>(MessageId::kCount); ++i) {
    auto id = static_cast<MessageId>(i);
    EXPECT_EQ(toShiftJis(messageText(id, true)), messageText(id, false)) << "message " << i;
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
  // The full-width wave of "1 ～ 2500" is 0x81 0x60 in Shift-JIS.
  EXPECT_NE(lines[2].find("1 \x81\x60 2500"), std::string::npos);
}

}  // namespace
}  // namespace kantero
