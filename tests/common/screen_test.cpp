// SPDX-License-Identifier: Apache-2.0
// What the screen writes for each form of message, and how a failure is shown
// on it: in both charsets, the text of the message with its argument or
// number put where the message holds it, against the texts typed in
// support/screen_texts.h.
#include "common/screen.h"

#include <string>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "support/memory_screen.h"
#include "support/screen_texts.h"

namespace kantero {
namespace {

using testing::Charset;
namespace msg = testing::msg;

TEST(Screen, EachFormShowsItsTextInEitherCharset) {
  for (Charset charset : {Charset::kUtf8, Charset::kShiftJis}) {
    SCOPED_TRACE(testing::charsetName(charset));
    testing::MemoryScreen memory(charset == Charset::kUtf8);
    Screen& screen = memory.screen();
    screen.showLine(MessageId::kTempEnded);
    screen.show(MessageId::kPrinterPrompt);
    screen.showWithText(MessageId::kParameterError, "-x\x83\x65");
    screen.showWithNumber(MessageId::kPrinterUnusable, 2);
    screen.showProgress(7, 120);
    screen.write("kantero 1\n");
    EXPECT_EQ(memory.shown(),
              testing::line(charset, msg::kTempEnded) + testing::say(charset, testing::kPrompt) +
                  testing::parameterError(charset, "-x\x83\x65") +
                  testing::line(charset, msg::kPrinterUnusable) + "  7/120\r" + "kantero 1\n");
  }
}

TEST(Screen, ShowsAFailureInTheFormItWasMadeWith) {
  struct Case {
    Failure failure;
    std::string shown;
    int exitCode;
  };
  const Case cases[] = {
      {Failure(MessageId::kSizeFileBad, kExitUnusableFile),
       testing::line(Charset::kUtf8, msg::kFalBad), 4},
      {Failure::withText(MessageId::kUnknownFormat, "PIC.", kExitParameter),
       testing::unfamiliarFormat(Charset::kUtf8, "PIC."), 2},
      {Failure::withNumber(MessageId::kPrinterUnusable, 2, kExitPrinterUnusable),
       testing::kUnusable, 3},
      {Failure(MessageId::kNotAllOutput, kExitNotTaken), testing::kNotAll, 9},
  };
  for (const Case& c : cases) {
    testing::MemoryScreen memory;
    memory.screen().showFailure(c.failure);
    EXPECT_EQ(memory.shown(), c.shown);
    EXPECT_EQ(c.failure.exitCode(), c.exitCode) << c.shown;
  }
}

}  // namespace
}  // namespace kantero
