// kantero-view run as a user runs it: the files it writes and their names,
// padding, standard input, the summary, and its answers to bad streams,
// bad command lines and files it cannot use.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "png_picture.h"
#include "stream_bytes.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::view {
namespace {

using kantero::testing::RunResult;
using kantero::testing::TempFolder;
using testing::Bytes;
using testing::bytes;
using testing::data;
using testing::eject;
using testing::line;
using testing::offsetX;
using testing::offsetY;
using testing::packBitsMode;
using testing::repeat;
using testing::reset;

RunResult view(const TempFolder& folder, const std::vector<std::string>& arguments,
               const std::string& input = "") {
  kantero::testing::RunOptions options;
  options.workingFolder = folder.path();
  options.standardInput = input;
  options.timeLimitSeconds = 60;
  return kantero::testing::runProgram(kantero::testing::binFolder() + "/kantero-view", arguments,
                                      options);
}

// Pages of 8 x 1, 16 x 2 and 24 x 3 dots.
const Bytes kThreePages = reset() + data({0xFF}) + line() + eject() + data({0xFF, 0xFF}) + line() +
                          line() + eject() + data({0x01, 0x02, 0x03}) + line() + line() + line() +
                          eject();

struct Written {
  std::string file;
  uint32_t width;
  uint32_t height;
};

struct NamingCase {
  const char* name;
  Bytes stream;
  std::vector<std::string> arguments;  // "in.prn" is the stream
  std::vector<Written> written;
  std::vector<std::string> absent;
};

class Naming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(Naming, WritesEachPageUnderItsName) {
  const NamingCase& c = GetParam();
  TempFolder folder;
  folder.write("in.prn", c.stream);
  RunResult r = view(folder, c.arguments);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const Written& w : c.written) {
    testing::PngPicture png = testing::readPng(folder.file(w.file));
    ASSERT_TRUE(png.read) << w.file;
    EXPECT_EQ(png.width, w.width) << w.file;
    EXPECT_EQ(png.height, w.height) << w.file;
  }
  for (const std::string& file : c.absent) EXPECT_FALSE(folder.exists(file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Names, Naming,
    ::testing::Values(NamingCase{"OnePageGoesToOutputItself",
                                 reset() + data({0xFF, 0x00}) + line() + eject(),
                                 {"in.prn", "out.png"},
                                 {{"out.png", 16, 1}},
                                 {"out-1.png"}},
                      NamingCase{"SeveralPagesAreNumbered",
                                 kThreePages,
                                 {"in.prn", "out.png"},
                                 {{"out-1.png", 8, 1}, {"out-2.png", 16, 2}, {"out-3.png", 24, 3}},
                                 {"out.png", "out-4.png"}},
                      NamingCase{"NumbersFollowANameWithoutPng",
                                 kThreePages,
                                 {"in.prn", "pic"},
                                 {{"pic-1.png", 8, 1}, {"pic-3.png", 24, 3}},
                                 {"pic"}},
                      NamingCase{"UpperCasePngIsDroppedToo",
                                 kThreePages,
                                 {"in.prn", "OUT.PNG"},
                                 {{"OUT-1.png", 8, 1}, {"OUT-2.png", 16, 2}},
                                 {"OUT.PNG"}},
                      NamingCase{"FirstPageOnly",
                                 kThreePages,
                                 {"-1", "in.prn", "out.png"},
                                 {{"out.png", 8, 1}},
                                 {"out-1.png", "out-2.png"}},
                      NamingCase{"PaddedToThePostcard",
                                 reset() + data({0xFF}) + line() + eject(),
                                 {"-p5", "in.prn", "out.png"},
                                 {{"out.png", 1100, 1300}},
                                 {}},
                      NamingCase{"PaddedToA4",
                                 kThreePages,
                                 {"-p0", "-1", "in.prn", "out.png"},
                                 {{"out.png", 2400, 3100}},
                                 {}},
                      NamingCase{"EmptyPageIsOneDot",
                                 reset() + eject(),
                                 {"in.prn", "out.png"},
                                 {{"out.png", 1, 1}},
                                 {}}),
    [](const ::testing::TestParamInfo<NamingCase>& param) {
      return std::string(param.param.name);
    });

TEST(KanteroView, PageLargerThanThePaperIsKeptWholeWithAWarning) {
  TempFolder folder;
  folder.write("in.prn", reset() + offsetX(1600) + data({0xFF}) + line() + eject());
  RunResult r = view(folder, {"-p6", "in.prn", "out.png"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("page 1 is 1608 x 1 dots, larger than paper 6 (1600 x 800)"),
            std::string::npos)
      << r.err;
  testing::PngPicture png = testing::readPng(folder.file("out.png"));
  ASSERT_TRUE(png.read);
  EXPECT_EQ(png.width, 1608u);
  EXPECT_EQ(png.height, 800u);
  EXPECT_TRUE(png.black(1607, 0));
  EXPECT_FALSE(png.black(1599, 0));
}

TEST(KanteroView, ReadsStandardInput) {
  TempFolder folder;
  RunResult r = view(folder, {"-", "out.png"}, reset() + data({0x80}) + line() + eject());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  testing::PngPicture png = testing::readPng(folder.file("out.png"));
  ASSERT_TRUE(png.read);
  EXPECT_EQ(png.width, 8u);
  EXPECT_TRUE(png.black(0, 0));
  EXPECT_FALSE(png.black(1, 0));
}

// 50 bytes: a page of 24 x 4 dots with 20 dots inked, then a blank page.
const Bytes kSummaryStream = reset() + offsetX(3) + data({0xFF}) + line() + packBitsMode() +
                             data({0xFE, 0x0F}) + line() + offsetY(2) + eject() + reset() + line() +
                             eject();

const char kSummaryText[] =
    "stream: 50 bytes\n"
    "pages: 2\n"
    "rows: 5\n"
    "dots inked: 20\n"
    "ink coverage: 20.62%\n"
    "commands: reset 2, horizontal offset 1, second offset command 1, compression mode 1, "
    "plain data 1, PackBits data 1, line 3, vertical offset 1, page eject 2\n"
    "largest data block: 7 bytes at offset 24\n"
    "page 1: 24 x 4 dots, 4 rows, 20 dots inked, 20.83% ink coverage\n"
    "page 2: 1 x 1 dots, 1 rows, 0 dots inked, 0.00% ink coverage\n";

TEST(KanteroView, SummaryInsteadOfThePictures) {
  TempFolder folder;
  folder.write("in.prn", kSummaryStream);
  RunResult r = view(folder, {"-S", "in.prn"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kSummaryText);
  EXPECT_FALSE(folder.exists("in-1.png"));
}

TEST(KanteroView, SummaryBesidesThePictures) {
  TempFolder folder;
  folder.write("in.prn", kSummaryStream);
  RunResult r = view(folder, {"-s", "in.prn", "out.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kSummaryText);
  EXPECT_TRUE(testing::readPng(folder.file("out-1.png")).read);
  EXPECT_TRUE(testing::readPng(folder.file("out-2.png")).read);
}

TEST(KanteroView, SummaryCoverageCountsThePaperPadding) {
  TempFolder folder;
  folder.write("in.prn", reset() + data(repeat(0xFF, 200)) + line() + eject());
  RunResult r = view(folder, {"-S", "-p6", "in.prn"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // 1600 inked dots on 1600 x 800 dots of paper.
  EXPECT_NE(r.out.find("page 1: 1600 x 800 dots, 1 rows, 1600 dots inked, 0.13% ink coverage\n"),
            std::string::npos)
      << r.out;
}

struct BadStreamCase {
  const char* name;
  Bytes stream;
  std::vector<std::string> arguments;
  std::string message;           // the whole of standard error's first line
  std::vector<Written> written;  // with -k
  std::vector<std::string> absent;
};

class BadStreamRun : public ::testing::TestWithParam<BadStreamCase> {};

TEST_P(BadStreamRun, ExitsWith3AndSaysWhere) {
  const BadStreamCase& c = GetParam();
  TempFolder folder;
  folder.write("bad.prn", c.stream);
  RunResult r = view(folder, c.arguments);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message);
  for (const Written& w : c.written) {
    testing::PngPicture png = testing::readPng(folder.file(w.file));
    ASSERT_TRUE(png.read) << w.file;
    EXPECT_EQ(png.width, w.width) << w.file;
    EXPECT_EQ(png.height, w.height) << w.file;
  }
  for (const std::string& file : c.absent) EXPECT_FALSE(folder.exists(file)) << file;
}

// One good page, then a second one whose third row carries a packet cut
// off by the end of its data block (at offset 14 + 2 + 6 + 3 + 3 + 4 + 5).
const Bytes kBrokenSecondPage = reset() + data({0xFF}) + line() + eject() + reset() + data({0xF0}) +
                                line() + line() + packBitsMode() + data({0x03, 0x01}) + line() +
                                eject();

INSTANTIATE_TEST_SUITE_P(
    Streams, BadStreamRun,
    ::testing::Values(
        BadStreamCase{"NothingIsWrittenWithoutK",
                      kBrokenSecondPage,
                      {"bad.prn", "out.png"},
                      "kantero-view: bad.prn: offset 37 (0x25): PackBits literal packet 03 needs "
                      "4 bytes, but its data block ends after 1\n",
                      {},
                      {"out.png", "out-1.png", "out-2.png"}},
        BadStreamCase{"KWritesThePagesReadSoFar",
                      kBrokenSecondPage,
                      {"-k", "bad.prn", "out.png"},
                      "kantero-view: bad.prn: offset 37 (0x25): PackBits literal packet 03 needs "
                      "4 bytes, but its data block ends after 1\n",
                      {{"out-1.png", 8, 1}, {"out-2.png", 8, 3}},
                      {"out.png"}},
        BadStreamCase{"KWithAFaultInTheOnlyPage",
                      reset() + data({0xFF, 0xFF}) + line() + bytes({0x1B, 0x5F, 0x57, 0x09}),
                      {"-k", "bad.prn", "out.png"},
                      "kantero-view: bad.prn: offset 12 (0xC): the stream ends inside the data "
                      "command 1B 5F 57 lo hi: expected 5 bytes, found 4\n",
                      {{"out.png", 16, 1}},
                      {"out-1.png"}},
        BadStreamCase{"StreamWithoutPageEject",
                      reset() + data({0xFF}) + line(),
                      {"bad.prn", "out.png"},
                      "kantero-view: bad.prn: offset 11 (0xB): the stream ends inside page 1: "
                      "expected the page eject 1B 19 52\n",
                      {},
                      {"out.png"}},
        BadStreamCase{"EmptyStreamWithK",
                      Bytes(),
                      {"-k", "bad.prn", "out.png"},
                      "kantero-view: bad.prn: offset 0 (0x0): the stream holds no page: expected "
                      "commands ending with the page eject 1B 19 52\n",
                      {},
                      {"out.png"}},
        BadStreamCase{"SummaryStillShown",
                      reset() + bytes({0x11}),
                      {"-S", "bad.prn"},
                      "kantero-view: bad.prn: offset 2 (0x2): expected ESC (1B) to start a "
                      "command, found 11\n",
                      {},
                      {}}),
    [](const ::testing::TestParamInfo<BadStreamCase>& param) {
      return std::string(param.param.name);
    });

TEST(KanteroView, EmptyStreamWithKSaysNothingIsWritten) {
  TempFolder folder;
  folder.write("bad.prn", "");
  RunResult r = view(folder, {"-k", "bad.prn", "out.png"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("no page was read, so no picture is written"), std::string::npos) << r.err;
}

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  std::string inErr;  // a part of standard error; empty: nothing there
  std::string inOut;  // a part of standard output; empty: nothing there
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersWithItsStatus) {
  const CommandLineCase& c = GetParam();
  TempFolder folder;
  folder.write("in.prn", reset() + eject());
  RunResult r = view(folder, c.arguments);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  if (c.inErr.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
  if (c.inOut.empty()) {
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
  }
  EXPECT_FALSE(folder.exists("out.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        CommandLineCase{"NoArgumentsShowTheUsage", {}, 1, "usage: kantero-view", ""},
        CommandLineCase{"HelpShowsTheUsage", {"-h"}, 0, "", "usage: kantero-view [options]"},
        CommandLineCase{"UnknownOption", {"-x", "in.prn", "out.png"}, 1, "unknown option '-x'", ""},
        CommandLineCase{"PaperOutOfRange",
                        {"-p7", "in.prn", "out.png"},
                        1,
                        "unknown paper '-p7': expected -p0 to -p6",
                        ""},
        CommandLineCase{"OutputMissing", {"in.prn"}, 1, "expected two names", ""},
        CommandLineCase{
            "TwoNamesWithSummaryOnly", {"-S", "in.prn", "out.png"}, 1, "expected one name", ""},
        CommandLineCase{"StreamMissing",
                        {"gone.prn", "out.png"},
                        2,
                        "kantero-view: gone.prn: cannot open: No such file or directory",
                        ""},
        CommandLineCase{"StreamIsAFolder", {".", "out.png"}, 2, "kantero-view: .: cannot read", ""},
        CommandLineCase{"OutputFolderMissing",
                        {"in.prn", "no/such/out.png"},
                        2,
                        "kantero-view: no/such/out.png: cannot create the file",
                        ""}),
    [](const ::testing::TestParamInfo<CommandLineCase>& param) {
      return std::string(param.param.name);
    });

TEST(KanteroView, NeverWritesThePictureOverTheStream) {
  TempFolder folder;
  Bytes stream = reset() + data({0xFF}) + line() + eject();
  folder.write("in.prn", stream);
  RunResult r = view(folder, {"in.prn", "./in.prn"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the picture would replace the stream"), std::string::npos) << r.err;
  EXPECT_EQ(folder.read("in.prn"), stream);
}

}  // namespace
}  // namespace kantero::view
