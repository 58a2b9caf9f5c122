// SPDX-License-Identifier: Apache-2.0
// The size file of a raw RGB picture: its second line gives the size,
// read as "%d %d" from one line read of at most 127 bytes; what it refuses,
// with which message.
#include "picture/size_file.h"

#include <sys/stat.h>

#include <string>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace kantero {
namespace {

TEST(SizeFile, SecondLineGivesTheSizeOrTheFileIsRefused) {
  const std::string long126(126, 'a');
  struct Case {
    const char* what;
    std::string content;
    int width, height;  // when taken
    MessageId refusal;  // kCount when taken
  };
  const Case cases[] = {
      {"blank between", "size\n640 480\n", 640, 480, MessageId::kCount},
      {"tab between, CR LF", "size\r\n640\t480\r\n", 640, 480, MessageId::kCount},
      {"blanks around, text behind", "x\n   640    480 pixels\n", 640, 480, MessageId::kCount},
      {"no line end at the end", "x\n7 3", 7, 3, MessageId::kCount},
      {"line 3 never read", "x\n7 3\nnonsense\n", 7, 3, MessageId::kCount},
      // A first line of 126 bytes and its line end fill one read exactly.
      {"first line of 126 bytes", long126 + "\n20 10\n", 20, 10, MessageId::kCount},
      // One byte more, and the second read takes the rest of line 1.
      {"first line of 127 bytes", long126 + "a\n20 10\n", 0, 0, MessageId::kSizeFileBad},
      {"comma between", "x\n640,480\n", 0, 0, MessageId::kSizeFileBad},
      {"one number", "x\n640\n", 0, 0, MessageId::kSizeFileBad},
      {"no size", "x\n0 0\n", 0, 0, MessageId::kSizeFileBad},
      {"negative width", "x\n-5 10\n", 0, 0, MessageId::kSizeFileBad},
      {"beyond 16 bits", "x\n32768 10\n", 0, 0, MessageId::kSizeFileBad},
      {"one line", "640 480\n", 0, 0, MessageId::kSizeFileRead},
      {"empty", "", 0, 0, MessageId::kSizeFileRead},
      {"Ctrl-Z before line 2",
       "x\n\x1a"
       "640 480\n",
       0, 0, MessageId::kSizeFileRead},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.write("PIC.fal", c.content);
    try {
      const PictureSize size = readSizeFile(folder.file("PIC.fal"));
      EXPECT_EQ(c.refusal, MessageId::kCount) << "taken as " << size.width << " x " << size.height;
      EXPECT_EQ(size.width, c.width);
      EXPECT_EQ(size.height, c.height);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.refusal);
      EXPECT_EQ(failure.exitCode(), 4);
    }
  }
}

TEST(SizeFile, MissingFileOrFolderCannotBeOpened) {
  testing::TempFolder folder;
  mkdir(folder.file("folder.fal").c_str(), 0700);
  for (const char* name : {"missing.fal", "folder.fal"}) {
    try {
      readSizeFile(folder.file(name));
      ADD_FAILURE() << name << " was read";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), MessageId::kSizeFileOpen) << name;
      EXPECT_EQ(failure.exitCode(), 4) << name;
    }
  }
}

}  // namespace
}  // namespace kantero
