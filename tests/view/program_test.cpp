// SPDX-License-Identifier: Apache-2.0
// kantero-view run as a user runs it: the files it writes and their names,
// padding, standard input, the summary, and its answers to bad streams,
// bad command lines and files it cannot use.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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
using testing::bytes;
using testing::data;
using testing::eject;
using testing::line;
using testing::offsetX;
using testing::offsetY;
using testing::packBitsMode;
using testing::repeat;
using testing::reset;
using testing::StreamBytes;

RunResult view(const TempFolder& folder, const std::vector<std::string>& arguments,
               const std::string& input = "") {
  kantero::testing::RunOptions options;
  options.workingFolder = folder.path();
  options.standardInput = input;
  options.timeLimitSeconds = 60;
  return kantero::testing::runProgram(kantero::testing::binFolder() + "/kantero-view", arguments,
                                      options);
}

// The private folders (.kantero-view-XXXXXX) that a run left in folder;
// none should outlive the run.
std::vector<std::string> privateFolders(const TempFolder& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    std::string name = entry.path().filename();
    if (name.rfind(".kantero-view-", 0) == 0) found.push_back(name);
  }
  return found;
}

// Pages of 8 x 1, 16 x 2 and 24 x 3 dots.
const StreamBytes kThreePages = reset() + data({0xFF}) + line() + eject() + data({0xFF, 0xFF}) +
                                line() + line() + eject() + data({0x01, 0x02, 0x03}) + line() +
                                line() + line() + eject();

struct Written {
  std::string file;
  uint32_t width;
  uint32_t height;
};

// The pictures a run wrote, each read back at its size, the files it must
// not have written, and no private folder left behind.
void expectFiles(const TempFolder& folder, const std::vector<Written>& written,
                 const std::vector<std::string>& absent) {
  for (const Written& w : written) {
    testing::PngPicture png = testing::readPng(folder.file(w.file));
    ASSERT_TRUE(png.read) << w.file;
    EXPECT_EQ(png.width, w.width) << w.file;
    EXPECT_EQ(png.height, w.height) << w.file;
  }
  for (const std::string& file : absent) EXPECT_FALSE(folder.exists(file)) << file;
  EXPECT_EQ(privateFolders(folder), std::vector<std::string>{});
}

// A run on the stream in.prn: the names its pictures get, and what the
// bounds refuse, warn of and let through.
struct RunCase {
  const char* name;
  StreamBytes stream;
  std::vector<std::string> arguments;  // "in.prn" is the stream
  int exitCode;
  std::string err;  // the whole of standard error
  std::vector<Written> written;
  std::vector<std::string> absent;
};

class Run : public ::testing::TestWithParam<RunCase> {};

TEST_P(Run, EndsWithItsStatusAndWritesWhatIsAllowed) {
  const RunCase& c = GetParam();
  TempFolder folder;
  folder.write("in.prn", c.stream);
  RunResult r = view(folder, c.arguments);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.err, c.err);
  expectFiles(folder, c.written, c.absent);
}

std::string runCaseName(const ::testing::TestParamInfo<RunCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Names, Run,
    ::testing::Values(RunCase{"OnePageGoesToOutputItself",
                              reset() + data({0xFF, 0x00}) + line() + eject(),
                              {"in.prn", "out.png"},
                              0,
                              "",
                              {{"out.png", 16, 1}},
                              {"out-1.png"}},
                      RunCase{"SeveralPagesAreNumbered",
                              kThreePages,
                              {"in.prn", "out.png"},
                              0,
                              "",
                              {{"out-1.png", 8, 1}, {"out-2.png", 16, 2}, {"out-3.png", 24, 3}},
                              {"out.png", "out-4.png"}},
                      RunCase{"NumbersFollowANameWithoutPng",
                              kThreePages,
                              {"in.prn", "pic"},
                              0,
                              "",
                              {{"pic-1.png", 8, 1}, {"pic-3.png", 24, 3}},
                              {"pic"}},
                      RunCase{"UpperCasePngIsDroppedToo",
                              kThreePages,
                              {"in.prn", "OUT.PNG"},
                              0,
                              "",
                              {{"OUT-1.png", 8, 1}, {"OUT-2.png", 16, 2}},
                              {"OUT.PNG"}},
                      RunCase{"FirstPageOnly",
                              kThreePages,
                              {"-1", "in.prn", "out.png"},
                              0,
                              "",
                              {{"out.png", 8, 1}},
                              {"out-1.png", "out-2.png"}},
                      RunCase{"PaddedToThePostcard",
                              reset() + data({0xFF}) + line() + eject(),
                              {"-p5", "in.prn", "out.png"},
                              0,
                              "",
                              {{"out.png", 1100, 1300}},
                              {}},
                      RunCase{"PaddedToA4",
                              kThreePages,
                              {"-p0", "-1", "in.prn", "out.png"},
                              0,
                              "",
                              {{"out.png", 2400, 3100}},
                              {}},
                      RunCase{"EmptyPageIsOneDot",
                              reset() + eject(),
                              {"in.prn", "out.png"},
                              0,
                              "",
                              {{"out.png", 1, 1}},
                              {}}),
    runCaseName);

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
const StreamBytes kSummaryStream = reset() + offsetX(3) + data({0xFF}) + line() + packBitsMode() +
                                   data({0xFE, 0x0F}) + line() + offsetY(2) + eject() + reset() +
                                   line() + eject();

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
  StreamBytes stream;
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
  expectFiles(folder, c.written, c.absent);
}

// One good page, then a second one whose third row carries a packet cut
// off by the end of its data block (at offset 14 + 2 + 6 + 3 + 3 + 4 + 5).
const StreamBytes kBrokenSecondPage = reset() + data({0xFF}) + line() + eject() + reset() +
                                      data({0xF0}) + line() + line() + packBitsMode() +
                                      data({0x03, 0x01}) + line() + eject();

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
                      StreamBytes(),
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
        CommandLineCase{"LongHelpShowsTheUsageAndTheBounds", {"--help"}, 0, "", "-L, --no-limits"},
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
  StreamBytes stream = reset() + data({0xFF}) + line() + eject();
  folder.write("in.prn", stream);
  RunResult r = view(folder, {"in.prn", "./in.prn"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the picture would replace the stream"), std::string::npos) << r.err;
  EXPECT_EQ(folder.read("in.prn"), stream);
}

TEST(KanteroView, VersionIsTheProjectVersion) {
  TempFolder folder;
  RunResult r = view(folder, {"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string("kantero-view ") + KANTERO_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// n empty pages.
StreamBytes emptyPages(int n) {
  StreamBytes stream = reset();
  for (int i = 0; i < n; ++i) stream += eject();
  return stream;
}

const char kBoundsHint[] =
    "kantero-view: the bounds (pages of at most 20000 x 30400 dots; at most 100 pages and "
    "950000000 dots per stream) keep a few bytes of stream from costing minutes and gigabytes; "
    "-L lifts them\n";

// 39 bytes that ask for a page of 68735 x 65536 dots: 65535 blank rows,
// then a row of 3200 dots at offset 65535.
const StreamBytes kHugePage = reset() + offsetY(65535) + offsetX(65535) + packBitsMode() +
                              data({0x81, 0xFF, 0x81, 0xFF, 0x81, 0xFF, 0xF1, 0xFF}) + line() +
                              eject();

INSTANTIATE_TEST_SUITE_P(
    Bounds, Run,
    ::testing::Values(
        RunCase{"HugePageIsRefusedAtItsFirstRows",
                kHugePage,
                {"in.prn", "out.png"},
                3,
                std::string("kantero-view: in.prn: offset 2 (0x2): page 1 would grow to "
                            "65535 dot rows: expected at most 30400 rows per page\n") +
                    kBoundsHint,
                {},
                {"out.png"}},
        RunCase{"PageWiderThanTheBoundIsRefused",
                reset() + offsetX(19993) + data({0xFF}) + line() + eject(),
                {"in.prn", "out.png"},
                3,
                std::string("kantero-view: in.prn: offset 11 (0xB): page 1 would be 20001 "
                            "dots wide (a row of 8 dots at offset 19993): expected at most "
                            "20000 dots per page\n") +
                    kBoundsHint,
                {},
                {"out.png"}},
        RunCase{"LLiftsTheBoundAndThePageIsShownWithAWarning",
                reset() + offsetX(19993) + data({0xFF}) + line() + eject(),
                {"-L", "in.prn", "out.png"},
                0,
                "kantero-view: warning: page 1 is 20001 x 1 dots, far larger than any paper "
                "(at most 2500 x 3800)\n",
                {{"out.png", 20001, 1}},
                {}},
        RunCase{"PageJustWithinTheBoundsIsShownWithAWarning",
                reset() + offsetY(30399) + offsetX(19992) + data({0xFF}) + line() + eject(),
                {"in.prn", "out.png"},
                0,
                "kantero-view: warning: page 1 is 20000 x 30400 dots, far larger than any "
                "paper (at most 2500 x 3800)\n",
                {{"out.png", 20000, 30400}},
                {}},
        RunCase{"TwiceTheLargestPaperHasNoWarning",
                reset() + offsetY(7599) + offsetX(4992) + data({0xFF}) + line() + eject(),
                {"in.prn", "out.png"},
                0,
                "",
                {{"out.png", 5000, 7600}},
                {}},
        RunCase{"OneDotWiderIsWarned",
                reset() + offsetX(4993) + data({0xFF}) + line() + eject(),
                {"in.prn", "out.png"},
                0,
                "kantero-view: warning: page 1 is 5001 x 1 dots, far larger than any paper "
                "(at most 2500 x 3800)\n",
                {{"out.png", 5001, 1}},
                {}},
        RunCase{"OneRowTallerIsWarned",
                reset() + offsetY(7601) + eject(),
                {"-S", "in.prn"},
                0,
                "kantero-view: warning: page 1 is 0 x 7601 dots, far larger than any paper "
                "(at most 2500 x 3800)\n",
                {},
                {}},
        RunCase{"HundredPagesAreWritten",
                emptyPages(100),
                {"in.prn", "out.png"},
                0,
                "",
                {{"out-1.png", 1, 1}, {"out-100.png", 1, 1}},
                {"out-101.png"}},
        RunCase{"PageHundredAndOneIsRefused",
                emptyPages(101),
                {"in.prn", "out.png"},
                3,
                std::string("kantero-view: in.prn: offset 302 (0x12E): page 101 starts "
                            "here: expected at most 100 pages per stream\n") +
                    kBoundsHint,
                {},
                {"out-1.png", "out-100.png", "out.png"}},
        RunCase{"KKeepsTheHundredPagesBeforeTheBound",
                emptyPages(101),
                {"-k", "in.prn", "out.png"},
                3,
                std::string("kantero-view: in.prn: offset 302 (0x12E): page 101 starts "
                            "here: expected at most 100 pages per stream\n") +
                    kBoundsHint,
                {{"out-1.png", 1, 1}, {"out-100.png", 1, 1}},
                {"out-101.png"}},
        RunCase{"LWritesEveryPage",
                emptyPages(101),
                {"-L", "in.prn", "out.png"},
                0,
                "",
                {{"out-101.png", 1, 1}},
                {}},
        // Two pages of 20000 x 30400 dots: 1.2 billion dots, which 2.5 KB of
        // stream would ask for a hundred times over.
        RunCase{"DotsOfAllPagesAreBounded",
                reset() + offsetY(30399) + offsetX(19992) + data({0xFF}) + line() + eject() +
                    offsetY(30399) + offsetX(19992) + data({0xFF}) + line() + eject(),
                {"-S", "in.prn"},
                3,
                std::string("kantero-view: warning: page 1 is 20000 x 30400 dots, far larger "
                            "than any paper (at most 2500 x 3800)\n"
                            "kantero-view: in.prn: offset 48 (0x30): page 2 would bring the "
                            "pages to 1216000000 dots in all: expected at most 950000000 "
                            "dots per stream\n") +
                    kBoundsHint,
                {},
                {}}),
    runCaseName);

TEST(KanteroView, SummaryListsEveryPageBeyondTheThousandKeptInMemory) {
  TempFolder folder;
  folder.write("in.prn", emptyPages(1500));
  RunResult r = view(folder, {"-S", "-L", "in.prn"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("pages: 1500\n"), std::string::npos);
  // Every page once, in order, and nothing said of pages not listed.
  size_t at = 0;
  for (int page = 1; page <= 1500; ++page) {
    std::string line = "page " + std::to_string(page) + ": 1 x 1 dots, 0 rows, 0 dots inked";
    at = r.out.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
  }
  EXPECT_EQ(r.out.find("not listed"), std::string::npos);
}

// Runs script with /bin/sh in folder, with the path of kantero-view as $0
// and arguments as $1, $2, ...
RunResult viewThroughShell(const TempFolder& folder, const std::string& script,
                           const std::vector<std::string>& arguments, double seconds = 60) {
  kantero::testing::RunOptions options;
  options.workingFolder = folder.path();
  options.timeLimitSeconds = seconds;
  std::vector<std::string> shellArguments{"-c", script,
                                          kantero::testing::binFolder() + "/kantero-view"};
  shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
  return kantero::testing::runProgram("/bin/sh", shellArguments, options);
}

// prlimit in front of kantero-view, holding it to megabytes of address
// space. A sanitizer build needs terabytes of it for its shadow memory, so
// there the run goes without the limit: what it shows is still the end of
// the run, but not its memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryCanBeLimited = false;
#else
constexpr bool kMemoryCanBeLimited = true;
#endif
std::string limited(int megabytes) {
  if (!kMemoryCanBeLimited) return "exec \"$0\" \"$@\"";
  return "exec prlimit --as=" + std::to_string(megabytes << 20) + " -- \"$0\" \"$@\"";
}

struct EndlessInputCase {
  const char* name;
  std::string input;  // shell words whose output is the stream, for ever
  std::vector<std::string> arguments;
  std::string firstLine;  // of standard error
};

class EndlessInput : public ::testing::TestWithParam<EndlessInputCase> {};

// Input that never ends, read under a limit of 64 MB: each run ends by itself
// at the first fault or bound, with exit status 3 and no abort.
TEST_P(EndlessInput, EndsAtTheFaultWithinTheMemoryLimit) {
  const EndlessInputCase& c = GetParam();
  TempFolder folder;
  RunResult r = viewThroughShell(folder, c.input + " | " + limited(64), c.arguments, 60);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.firstLine);
  EXPECT_FALSE(folder.exists("out.png"));
  EXPECT_EQ(privateFolders(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndlessInput,
    ::testing::Values(
        EndlessInputCase{"DevZero",
                         "cat /dev/zero",
                         {"-", "out.png"},
                         "kantero-view: standard input: offset 0 (0x0): expected ESC (1B) to "
                         "start a command, found 00\n"},
        // ESC _ C, the line command, over and over.
        EndlessInputCase{"RowsForEver",
                         "while :; do printf '\\033_C\\033_C\\033_C\\033_C'; done",
                         {"-", "out.png"},
                         "kantero-view: standard input: offset 91200 (0x16440): page 1 would grow "
                         "to 30401 dot rows: expected at most 30400 rows per page\n"},
        EndlessInputCase{"RowsForEverWithoutBounds",
                         "while :; do printf '\\033_C\\033_C\\033_C\\033_C'; done",
                         {"-L", "-", "out.png"},
                         "kantero-view: standard input: offset 196608 (0x30000): page 1 would "
                         "grow to 65537 dot rows: expected at most 65536 rows per page\n"}),
    [](const ::testing::TestParamInfo<EndlessInputCase>& param) {
      return std::string(param.param.name);
    });

TEST(KanteroView, LargeFileWrongAtItsFirstByteIsRefusedThere) {
  TempFolder folder;
  // 3 GiB, nearly all of it a hole: the probe byte 11 in front, as a
  // capture of the printer port might start.
  folder.write("big.prn", bytes({0x11}));
  ASSERT_EQ(truncate(folder.file("big.prn").c_str(), off_t{3} << 30), 0);
  RunResult r = viewThroughShell(folder, "< big.prn " + limited(64), {"-", "out.png"}, 20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err,
            "kantero-view: standard input: offset 0 (0x0): expected ESC (1B) to start a command, "
            "found 11\n");
}

TEST(KanteroView, NotEnoughMemoryIsAMessageAndStatus2) {
  if (!kMemoryCanBeLimited) GTEST_SKIP() << "a sanitizer build cannot run under prlimit --as";
  // With the bounds lifted, a page of 65536 rows of 400 bytes: 26 MB of
  // rows, more than the 24 MB the run may have in all.
  TempFolder folder;
  StreamBytes row =
      packBitsMode() + data({0x81, 0xAA, 0x81, 0x55, 0x81, 0xAA, 0xF1, 0x55}) + line();
  StreamBytes stream = reset();
  for (int y = 0; y < 65536; ++y) stream += row;
  folder.write("in.prn", stream + eject());
  RunResult r = viewThroughShell(folder, limited(24), {"-L", "in.prn", "out.png"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "kantero-view: not enough memory\n");
  EXPECT_FALSE(folder.exists("out.png"));
  EXPECT_EQ(privateFolders(folder), std::vector<std::string>{});
}

// A FIFO that the script keeps open for writing after it wrote what the
// test gave: kantero-view must act on what came without waiting for an end.
// $view is the process id of kantero-view.
const char kKeptOpenFifo[] =
    "mkfifo in.fifo || exit 1; \"$0\" \"$@\" < in.fifo & view=$!; "
    "exec 3> in.fifo; cat sent.prn >&3; ";

// 14 bytes: a page of 8 x 1 dots.
const StreamBytes kOnePage = reset() + data({0xFF}) + line() + eject();

TEST(KanteroView, FaultIsRefusedWhileTheInputStaysOpen) {
  TempFolder folder;
  folder.write("sent.prn", kOnePage + bytes({0x11}));
  RunResult r = viewThroughShell(folder, std::string(kKeptOpenFifo) + "wait $view; echo status $?",
                                 {"-", "out.png"}, 20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "status 3\n");
  EXPECT_EQ(r.err,
            "kantero-view: standard input: offset 14 (0xE): expected ESC (1B) to start a command, "
            "found 11\n");
  EXPECT_FALSE(folder.exists("out.png"));
}

TEST(KanteroView, TerminatedRunLeavesNothingBehind) {
  TempFolder folder;
  folder.write("sent.prn", kOnePage);
  // Once page 1 waits in its private folder, SIGTERM.
  RunResult r = viewThroughShell(
      folder,
      std::string(kKeptOpenFifo) +
          "until ls -d .kantero-view-*/1.png >/dev/null 2>&1; do sleep 0.05; done; "
          "kill -TERM $view; wait $view; echo status $?",
      {"-", "out.png"}, 20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "status " + std::to_string(128 + SIGTERM) + "\n") << r.err;
  EXPECT_FALSE(folder.exists("out.png"));
  EXPECT_EQ(privateFolders(folder), std::vector<std::string>{});
}

TEST(KanteroView, RefusedStreamLeavesAnOlderPictureAlone) {
  TempFolder folder;
  folder.write("out.png", "an older picture");
  folder.write("out-1.png", "another one");
  folder.write("bad.prn", kBrokenSecondPage);
  RunResult r = view(folder, {"bad.prn", "out.png"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(folder.read("out.png"), "an older picture");
  EXPECT_EQ(folder.read("out-1.png"), "another one");
}

// Several pictures go in place whole or not at all: a name that cannot be
// used, found before anything is written (a folder), or a device that fails
// while it is written into (a link to /dev/full), leaves every older
// picture as it was and no private file behind.
TEST(KanteroView, AResultThatCannotBePutInPlaceWholeLeavesTheOldPictures) {
  struct Case {
    const char* name;
    void (*prepare)(const TempFolder&);
    const char* failure;
  };
  const Case cases[] = {
      {"the third name is a folder",
       [](const TempFolder& folder) {
         ASSERT_EQ(mkdir(folder.file("out-3.png").c_str(), 0700), 0);
       },
       "out-3.png: cannot create the file: Is a directory"},
      {"the second name is a link to a full device",
       [](const TempFolder& folder) {
         ASSERT_EQ(symlink("/dev/full", folder.file("out-2.png").c_str()), 0);
       },
       "out-2.png: cannot write the file: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.write("in.prn", kThreePages);
    folder.write("out-1.png", "old one");
    if (std::string(c.name).find("third") == std::string::npos) {
      folder.write("out-3.png", "old three");
    }
    c.prepare(folder);
    RunResult r = view(folder, {"in.prn", "out.png"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.failure), std::string::npos) << r.err;
    EXPECT_EQ(folder.read("out-1.png"), "old one");
    if (std::string(c.name).find("third") == std::string::npos) {
      EXPECT_EQ(folder.read("out-3.png"), "old three");
    } else {
      EXPECT_FALSE(folder.exists("out-2.png"));
    }
    EXPECT_EQ(privateFolders(folder), std::vector<std::string>{});
  }
}

// Sets or clears the immutable flag of a file; false where the file
// system or the user cannot.
bool setImmutable(const std::string& path, bool immutable) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

// A name that cannot be replaced once the names before it have been (an
// immutable file, which not even root may rename onto): the pictures
// already put in place are taken back, each older picture is there again.
TEST(KanteroView, AResultStoppedHalfwayInPlaceTakesBackThePicturesBeforeIt) {
  TempFolder folder;
  folder.write("in.prn", kThreePages);
  folder.write("out-1.png", "old one");
  folder.write("out-2.png", "old two");
  if (!setImmutable(folder.file("out-2.png"), true)) {
    GTEST_SKIP() << "no immutable files here (it takes root and a file system that has them)";
  }
  RunResult r = view(folder, {"in.prn", "out.png"});
  ASSERT_TRUE(setImmutable(folder.file("out-2.png"), false));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("out-2.png: cannot create the file: Operation not permitted"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(folder.read("out-1.png"), "old one");
  EXPECT_EQ(folder.read("out-2.png"), "old two");
  EXPECT_FALSE(folder.exists("out-3.png"));
  EXPECT_EQ(privateFolders(folder), std::vector<std::string>{});
}

TEST(KanteroView, WritesThroughADeviceAndALink) {
  TempFolder folder;
  folder.write("in.prn", reset() + data({0xFF, 0x80}) + line() + eject());
  ASSERT_EQ(mkdir(folder.file("tmp").c_str(), 0700), 0);

  // /dev/stdout: the picture arrives on standard output, and the private
  // folder, which cannot sit beside a device, went to TMPDIR.
  kantero::testing::RunOptions options;
  options.workingFolder = folder.path();
  options.environment["TMPDIR"] = folder.file("tmp");
  RunResult r = kantero::testing::runProgram(kantero::testing::binFolder() + "/kantero-view",
                                             {"in.prn", "/dev/stdout"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  folder.write("from-stdout.png", r.out);
  testing::PngPicture png = testing::readPng(folder.file("from-stdout.png"));
  ASSERT_TRUE(png.read);
  EXPECT_EQ(png.width, 16u);
  EXPECT_TRUE(std::filesystem::is_empty(folder.file("tmp")));

  // A link keeps being a link; the picture lands where it points.
  ASSERT_EQ(symlink("target.png", folder.file("link.png").c_str()), 0);
  r = view(folder, {"in.prn", "link.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.png")));
  png = testing::readPng(folder.file("target.png"));
  ASSERT_TRUE(png.read);
  EXPECT_EQ(png.width, 16u);
  EXPECT_TRUE(png.black(8, 0));
}

}  // namespace
}  // namespace kantero::view
