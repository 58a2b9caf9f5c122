// SPDX-License-Identifier: Apache-2.0
// The pictures read from files, KNP and raw RGB: a read that fails in the
// middle of the rows is told apart from a file that ends there, each with
// its own message, both ending the run with exit code 3 (the code of a
// picture that ends early or fails to read).
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "picture/knp_picture.h"
#include "picture/raw_rgb.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"

namespace kantero {
namespace {

struct Kind {
  const char* name;
  std::string firstTwoRows;  // the file up to the end of row 1 of 4
  std::function<std::unique_ptr<PictureRows>(const std::string& path)> open;
  MessageId ended;
  MessageId readError;
};

std::vector<Kind> kinds() {
  const std::string knp = testing::knpGreyPicture(6, 4);
  const std::string raw = testing::rawRgbPicture(6, 4);
  return {
      {"KNP picture", knp.substr(0, 12 + 2 * 6),
       [](const std::string& path) { return KnpPicture::open(path, kNtsc); }, MessageId::kTempEnded,
       MessageId::kTempReadError},
      {"raw RGB picture", raw.substr(0, 2 * 18),
       [](const std::string& path) { return RawRgbPicture::open(path, 6, 4, kNtsc); },
       MessageId::kRawEnded, MessageId::kRawReadError},
  };
}

// Opens the picture and reads rows 0, 1 and 2; the failure that stopped it,
// if any.
std::optional<Failure> readThreeRows(const Kind& kind, const std::string& path) {
  try {
    std::unique_ptr<PictureRows> picture = kind.open(path);
    for (int row = 0; row < 3; ++row) picture->advanceTo(row);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(PictureFile, FileThatEndsInTheRowsEndsEarly) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    testing::TempFolder folder;
    folder.write("cut", kind.firstTwoRows);
    const std::optional<Failure> failure = readThreeRows(kind, folder.file("cut"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), kind.ended);
    EXPECT_EQ(failure->exitCode(), 3);
  }
}

// The first two rows come through a pseudo-terminal, which fails the read
// that waits for the third.
TEST(PictureFile, ReadThatFailsInTheRowsIsAReadError) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    testing::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.write(kind.firstTwoRows));
    std::atomic<pid_t> reader{0};
    std::optional<Failure> failure;
    std::thread reading([&] {
      reader = static_cast<pid_t>(syscall(SYS_gettid));
      failure = readThreeRows(kind, terminal.path());
    });
    while (reader == 0) testing::pauseMilliseconds(1);
    const bool waited = testing::waitUntilBlockedOn(reader, SYS_read, terminal.path());
    terminal.hangUp();
    reading.join();
    ASSERT_TRUE(waited) << "the reader never waited for the third row";
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), kind.readError);
    EXPECT_EQ(failure->exitCode(), 3);
  }
}

}  // namespace
}  // namespace kantero
