// SPDX-License-Identifier: Apache-2.0
// The command line as a user meets it: banner, usage text, option ranges,
// the number rules, the offset option, file names and the parameter error.
#include <string>
#include <vector>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

TEST(CommandLine, NoArgumentsShowsBannerAndUsageInEitherCharset) {
  for (Charset c : {Charset::kShiftJis, Charset::kUtf8}) {
    SCOPED_TRACE(charsetName(c));
    Job job(c);
    Outcome o = job.run({});
    EXPECT_EQ(o.result.exitCode, 1) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + usage(c));
    EXPECT_FALSE(o.printerCreated);
  }
}

TEST(CommandLine, UsageTableLinesAreSeventyFourBytesInShiftJis) {
  Job job(Charset::kShiftJis);
  Outcome o = job.run({"-?"});
  ASSERT_EQ(o.result.exitCode, 1) << describe(o);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = o.result.out.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(o.result.out.substr(start, nl - start));
  }
  ASSERT_EQ(lines.size(), 11u);  // banner, the usage line, nine table lines
  for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 74u) << lines[i];
  // The full-width wave between the numbers is 81 60.
  EXPECT_NE(lines[3].find("1 \x81\x60 2500"), std::string::npos);
}

// -? shows the usage as a run that printed nothing (exit 1); --help shows
// it as an answer (exit 0); --version answers with one line. Each stops the
// reading where it stands.
TEST(CommandLine, QuestionMarkHelpAndVersionAnswerWhereTheyStand) {
  enum Shown { kUsage, kHelp, kVersion, kError };
  struct Case {
    std::vector<std::string> args;
    Shown shown;
    std::string error = "";  // kError: the argument the parameter error names
  };
  const std::vector<Case> cases = {
      {{"-?"}, kUsage},
      {{"/?"}, kUsage},
      {{"-x5", "-?"}, kUsage},
      {{"PIC.KNP", "-?"}, kUsage},
      {{"-?", "-a"}, kUsage},  // the bad option after it is never looked at
      {{"-?", "A", "B"}, kUsage},
      {{"-a", "-?"}, kError, "-a"},  // the bad option before it ends the run first
      {{"-x0", "-?"}, kError, "-x0"},
      {{"A", "B", "-?"}, kError, "B"},
      {{"--help"}, kHelp},
      {{"-x5", "PIC.KNP", "--help", "-q"}, kHelp},
      {{"-q", "--help"}, kError, "-q"},
      {{"--version"}, kVersion},
      {{"--version", "--help"}, kVersion},
      {{"A", "--version"}, kVersion},
      {{"--versio"}, kError, "--versio"},
      {{"--HELP"}, kError, "--HELP"},
      {{"--"}, kError, "--"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(joined(k.args));
    Job job;
    Outcome o = job.run(k.args);
    switch (k.shown) {
      case kUsage:
      case kHelp:
        EXPECT_EQ(o.result.exitCode, k.shown == kUsage ? 1 : 0);
        EXPECT_EQ(o.result.out, kBanner + job.usage());
        break;
      case kVersion:
        EXPECT_EQ(o.result.exitCode, 0);
        EXPECT_EQ(o.result.out, kBanner + "kantero " KANTERO_VERSION "\n");
        break;
      case kError:
        EXPECT_EQ(o.result.exitCode, 2);
        EXPECT_EQ(o.result.out, kBanner + job.parameterError(k.error));
        break;
    }
    EXPECT_FALSE(o.printerCreated);
  }
}

// An accepted command line without a file name goes on to the run, which
// stops for the missing name; a refused one stops with the parameter error
// naming the argument as shown (commas of -o turned into blanks).
TEST(CommandLine, EveryOptionAcceptsExactlyItsRange) {
  struct Case {
    std::string arg;
    bool accepted;
    std::string shown = "";  // the parameter error's text when not the argument itself
  };
  const std::vector<Case> cases = {
      {"-x1", true},
      {"-x2499", true},
      {"-x2500", false},
      {"-x0", false},
      {"-x-1", false},
      {"-y1", true},
      {"-y3999", true},
      {"-y4000", false},
      {"-y0", false},
      {"-p0", true},
      {"-p6", true},
      {"-p7", false},
      {"-p-1", false},
      {"-g0", true},
      {"-g10", true},
      {"-g11", false},
      {"-g-1", false},
      {"-d0", true},
      {"-d4", true},
      {"-d5", false},
      {"-s0", true},
      {"-s1", true},
      {"-s2", false},
      {"-t0", true},
      {"-t3", false},
      {"-t-1", false},
      {"-r0", true},
      {"-r1", false},
      // letters match in either case, with either prefix
      {"-X100", true},
      {"-Y100", true},
      {"-P6", true},
      {"-D4", true},
      {"-S1", true},
      {"-T0", true},
      {"-R0", true},
      {"-O5,5", true},
      {"/P3", true},
      {"/p3", true},
      {"-G5", true},
      {"/o5,5", true},
      // "%d": blanks before the number, a sign, anything behind it
      {"-x12abc", true},
      {"-x 12", true},
      {"-x  \t12", true},
      {"-x+12", true},
      {"-x12.9", true},
      {"-x2500abc", false},
      {"-x", false},
      {"-xabc", false},
      {"-x+", false},
      {"-x-", false},
      {"-x a12", false},
      // values beyond 16 bits never wrap into the range
      {"-x65537", false},
      {"-p65536", false},
      {"-x4294967297", false},
      {"-x99999999999999999999", false},
      {"-y-65535", false},
      // offsets: one or two 16-bit numbers
      {"-o5", true},
      {"-o5,7", true},
      {"-o-3,-4", true},
      {"-o0,0", true},
      {"-o32767,-32768", true},
      {"-o 5, 7", true},
      {"-o5,7abc", true},
      {"-o5,7,9", false, "-o5 7 9"},
      {"-o,7", false, "-o 7"},
      {"-o5,", false, "-o5 "},
      {"-o,", false, "-o "},
      {"-o", false},
      {"-oabc", false},
      {"-o5,abc", false, "-o5 abc"},
      {"-o32768", false},
      {"-o5,70000", false, "-o5 70000"},
      {"-o-32769,0", false, "-o-32769 0"},
      // no option letter at all, or one that is no option
      {"-a", false},
      {"-", false},
      {"/", false},
      {"-1", false},
      {"-Z9", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arg);
    Job job;
    Outcome o = job.run({k.arg});
    if (k.accepted) {
      EXPECT_EQ(o.result.exitCode, 2) << describe(o);
      EXPECT_EQ(o.result.out, kBanner + job.line(msg::kNoFileName) + job.usage());
    } else {
      EXPECT_EQ(o.result.exitCode, 2) << describe(o);
      EXPECT_EQ(o.result.out, kBanner + job.parameterError(k.shown.empty() ? k.arg : k.shown));
    }
    EXPECT_FALSE(o.printerCreated);
  }
}

TEST(CommandLine, FirstBadArgumentEndsTheRunAndLaterOnesAreNotLookedAt) {
  Job job;
  Outcome o = job.run({"-x100", "-a", "-p9", "A", "B"});
  EXPECT_EQ(o.result.exitCode, 2);
  EXPECT_EQ(o.result.out, kBanner + job.parameterError("-a"));
}

TEST(CommandLine, SecondFileNameIsNamedInTheParameterError) {
  const std::vector<std::vector<std::string>> cases = {
      {"A.KNP", "B.KNP"}, {"A.KNP", "-x5", "B.Q0"}, {"-p3", "A", "B"}, {"A", "A"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    Job job;
    Outcome o = job.run(args);
    EXPECT_EQ(o.result.exitCode, 2);
    EXPECT_EQ(o.result.out, kBanner + job.parameterError(args.back()));
    EXPECT_FALSE(o.printerCreated);
  }
}

// What the options do shows on the page: the pictures are black, so the
// shape of the page gives the layout.
TEST(CommandLine, OptionValuesReachThePage) {
  struct Case {
    std::vector<std::string> args;  // the picture is WIDE.KNP (8 x 4) or TALL.KNP (4 x 8)
    PageShape shape;
  };
  const std::vector<Case> cases = {
      {{"-x12abc", "WIDE.KNP"}, {12, 6, 0, 0}},
      {{"-x 12", "WIDE.KNP"}, {12, 6, 0, 0}},
      {{"-x+12", "WIDE.KNP"}, {12, 6, 0, 0}},
      {{"/X12", "WIDE.KNP"}, {12, 6, 0, 0}},
      {{"WIDE.KNP", "-x12"}, {12, 6, 0, 0}},           // options after the name apply
      {{"-x100", "WIDE.KNP", "-x12"}, {12, 6, 0, 0}},  // the last value wins
      {{"-y6", "WIDE.KNP"}, {12, 6, 0, 0}},
      {{"-x12", "-o5", "WIDE.KNP"}, {12, 6, 5, 0}},  // -o5 leaves offsetY at 0
      {{"-x12", "-o5,7", "WIDE.KNP"}, {12, 6, 5, 7}},
      {{"-x12", "-o5,7", "-o9", "WIDE.KNP"}, {12, 6, 9, 7}},
      {{"-x12", "-o-3,-4", "WIDE.KNP"}, {12, 6, 0, 0}},  // no centring with -x
      {{"-o-3,-4", "WIDE.KNP"}, {2400, 1200, 0, 950}},   // -4 centres vertically
      {{"-o-3,-4", "TALL.KNP"}, {1550, 3100, 425, 0}},   // -3 centres horizontally
      {{"-p3", "-p0", "-o-1,-1", "WIDE.KNP"}, {2400, 1200, 0, 950}},
      {{"/P3", "-o-1,-1", "WIDE.KNP"}, {2000, 1000, 0, 800}},
      {{"-r0", "-t0", "-x12", "WIDE.KNP"}, {12, 6, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(joined(k.args));
    Job job;
    job.write("WIDE.KNP", knpGrey(8, 4, Bytes(32, 0)));
    job.write("TALL.KNP", knpGrey(4, 8, Bytes(32, 0)));
    Outcome o = job.run(k.args);
    ASSERT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(shapeOf(o.printer), k.shape);
  }
}

TEST(CommandLine, AbsolutePathIsAFileNameWhileSlashOptionsStayOptions) {
  Job job;
  job.write("PIC.KNP", knpGrey(8, 4, Bytes(32, 0)));
  Outcome o = job.run({"-x16", job.file("PIC.KNP")});
  EXPECT_EQ(o.result.exitCode, 0) << describe(o);
  EXPECT_EQ(shapeOf(o.printer).width, 16);

  // A leading '/' with no second '/' is an option, whatever follows.
  for (const std::string arg : {"/PIC.KNP", "/a", "/"}) {
    SCOPED_TRACE(arg);
    Outcome bad = job.run({arg});
    EXPECT_EQ(bad.result.exitCode, 2);
    EXPECT_EQ(bad.result.out, kBanner + job.parameterError(arg));
  }
  Outcome p3 = job.run({"/P3", "-o-1,-1", job.file("PIC.KNP")});
  EXPECT_EQ(p3.result.exitCode, 0) << describe(p3);
  EXPECT_EQ(shapeOf(p3.printer).width, 2000);
}

TEST(CommandLine, FileNameLongerThanThePathLimitIsAParameterError) {
  Job job;
  const std::string tooLong(4096, 'a');
  Outcome o = job.run({tooLong});
  EXPECT_EQ(o.result.exitCode, 2);
  EXPECT_EQ(o.result.out, kBanner + job.parameterError(tooLong));
  EXPECT_FALSE(o.printerCreated);

  // 4095 bytes pass the command line; the file system then refuses the name.
  const std::string longest = std::string(4091, 'a') + ".RGB";
  Outcome fits = job.run({longest});
  EXPECT_EQ(fits.result.exitCode, 4) << describe(fits);
  EXPECT_EQ(fits.result.out, kBanner + job.prompt() + job.line(msg::kFalOpen));
}

TEST(CommandLine, ArgumentBytesAreShownAsGivenInEitherCharset) {
  // A Shift-JIS name, and a byte that is no valid text in either charset
  for (Charset c : {Charset::kShiftJis, Charset::kUtf8}) {
    SCOPED_TRACE(charsetName(c));
    Job job(c);
    Outcome o = job.run({"-a" + kShiftJisName + "\xff"});
    EXPECT_EQ(o.result.exitCode, 2);
    EXPECT_EQ(o.result.out, kBanner + parameterError(c, "-a" + kShiftJisName + "\xff"));
    Outcome second = job.run({"A.KNP", kShiftJisName + ".KNP"});
    EXPECT_EQ(second.result.out, kBanner + parameterError(c, kShiftJisName + ".KNP"));
  }
}

}  // namespace
}  // namespace kantero::cli
