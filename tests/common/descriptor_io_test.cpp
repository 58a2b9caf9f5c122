// SPDX-License-Identifier: Apache-2.0
// Reading and writing a descriptor whole: a reader that gets its bytes in
// pieces, a file that ends early, and writes that fail say so with the
// errno of the call that failed.
#include "common/descriptor_io.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace kantero {
namespace {

TEST(DescriptorIo, ReadFullyGathersPiecesAndStopsAtTheEnd) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    for (char c : std::string("abcdefg")) {
      EXPECT_EQ(write(ends[1], &c, 1), 1);
      usleep(1000);
    }
    close(ends[1]);
  });
  char bytes[16] = {};
  const Transfer five = readFully(ends[0], bytes, 5);
  EXPECT_EQ(five.bytes, 5u);
  EXPECT_EQ(five.error, 0);
  EXPECT_EQ(std::string(bytes, 5), "abcde");
  const Transfer rest = readFully(ends[0], bytes, sizeof bytes);
  writer.join();
  EXPECT_EQ(rest.bytes, 2u);  // the file ended
  EXPECT_EQ(rest.error, 0);
  EXPECT_EQ(std::string(bytes, 2), "fg");
  EXPECT_EQ(readFully(ends[1], bytes, 1).error, EBADF);  // closed
  close(ends[0]);
}

TEST(DescriptorIo, WriteFullySaysWhyItStopped) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const Transfer toFull = writeFully(full, "abc", 3);
  EXPECT_EQ(toFull.bytes, 0u);
  EXPECT_EQ(toFull.error, ENOSPC);
  close(full);

  signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  errno = 0;
  const Transfer toNobody = writeFully(ends[1], "abc", 3);
  EXPECT_EQ(toNobody.error, EPIPE);
  close(ends[1]);
}

}  // namespace
}  // namespace kantero
