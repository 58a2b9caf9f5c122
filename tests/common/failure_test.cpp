// SPDX-License-Identifier: Apache-2.0
// A Failure's English reason and how the screen shows it: the words it was
// raised with, or the message's English sense with the text or number put
// in; on the screen, the message in its form. And the one line in which
// kantero and its converters say why.
#include "common/failure.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/reason_line.h"
#include "common/screen.h"
#include "gtest/gtest.h"
#include "support/screen_texts.h"

namespace kantero {
namespace {

TEST(Failure, ReasonIsItsOwnWordsOrTheMessageInEnglish) {
  struct Case {
    const char* name;
    Failure failure;
    const char* reason;
  };
  const Case cases[] = {
      {"a line", Failure(MessageId::kNoFileName, kExitParameter), "no file name was given"},
      {"with text", Failure::withText(MessageId::kParameterError, "-x0", kExitParameter),
       "the parameter -x0 is wrong"},
      {"with a number", Failure::withNumber(MessageId::kPrinterUnusable, 2, kExitPrinterUnusable),
       "the printer cannot be used (2)"},
      {"own words", Failure(MessageId::kNotAllOutput, kExitNotTaken, "lp0: No space left"),
       "lp0: No space left"},
      {"own words with text",
       Failure::withText(MessageId::kParameterError, "-y9", kExitParameter, "too tall"),
       "too tall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.failure.reason(), c.reason);
  }
}

// What the command line shows for a failure: the message as a line, or
// with the text or number put into it (those carry their own line end).
TEST(Failure, ScreenShowsTheMessageInItsForm) {
  using testing::Charset;
  struct Case {
    Failure failure;
    std::string shown;
  };
  const Case cases[] = {
      {Failure(MessageId::kDitherOpen, kExitUnusableFile, "x.dth: gone"),
       testing::line(Charset::kUtf8, testing::msg::kDitherOpen)},
      {Failure::withText(MessageId::kParameterError, "-p9", kExitParameter),
       testing::parameterError(Charset::kUtf8, "-p9")},
      {Failure::withNumber(MessageId::kPrinterUnusable, 2, kExitPrinterUnusable),
       testing::kUnusable},
  };
  for (const Case& c : cases) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    {
      Screen screen(out, true);
      screen.showFailure(c.failure);
    }
    std::fclose(out);
    EXPECT_EQ(std::string(bytes, size), c.shown);
    std::free(bytes);
  }
}

// "WHO: WHAT: WHY" and a line end: a line end of any kind inside the reason
// becomes a blank, so that the reason a front end takes from the last line
// is whole; the names before it are left as they are.
TEST(ReasonLine, IsOneLineWhateverTheReasonHolds) {
  struct Case {
    const char* why;
    const char* line;
  };
  const Case cases[] = {
      {"Permission denied", "kantero: /dev/usb/lp0: Permission denied\n"},
      {"two\nlines", "kantero: /dev/usb/lp0: two lines\n"},
      {"DOS\r\nline end", "kantero: /dev/usb/lp0: DOS  line end\n"},
      {"ends in a return\r", "kantero: /dev/usb/lp0: ends in a return \n"},
      {"", "kantero: /dev/usb/lp0: \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(reasonLine("kantero", "/dev/usb/lp0", c.why), c.line);
  }
  EXPECT_EQ(reasonLine("PNG_ZUNO.EXE", "odd\rname.png", "cut off"),
            "PNG_ZUNO.EXE: odd\rname.png: cut off\n");
}

}  // namespace
}  // namespace kantero
