// SPDX-License-Identifier: Apache-2.0
// The order of a run and the dispatch on the file name: test pages before
// the name, the missing name, extension classes, the user's KNP file left in
// place, the printer that stops taking bytes, and the messages in both
// charsets with file names as the bytes given.
#include <signal.h>

#include <string>
#include <vector>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

TEST(RunSequence, TestPageComesBeforeTheFileName) {
  struct Case {
    std::vector<std::string> args;
    std::string stream;
  };
  const std::vector<Case> cases = {
      // paper 0 is 2400 x 3100 dots, paper 6 1600 x 800
      {{"-t1"}, expectGridPage(2400, 3100)},
      {{"-t1", "PIC."}, expectGridPage(2400, 3100)},
      {{"NONE.KNP", "-t1", "-p6"}, expectGridPage(1600, 800)},
      {{"-t2", "PIC.Q01"}, expectRampPage(1, kKnuth)},
      // the matrix is chosen before the test page, so the ramp uses Spiral
      {{"-d2", "-t2"}, expectRampPage(2, kSpiral)},
      {{"-t2", "-d3", "-d2"}, expectRampPage(2, kSpiral)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(joined(k.args));
    Job job;
    Outcome o = job.run(k.args);
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
    EXPECT_TRUE(sameBytes(o.printer, k.stream));
  }
  EXPECT_NE(expectRampPage(2, kSpiral), expectRampPage(1, kKnuth));
}

TEST(RunSequence, NoFileNameShowsMessageAndUsage) {
  for (Charset c : {Charset::kShiftJis, Charset::kUtf8}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-p3"}, {"-x5", "-d4", "-o1,1"}, {"-t0"}, {"-d0", "-g0"}}) {
      SCOPED_TRACE(std::string(charsetName(c)) + " " + joined(args));
      Job job(c);
      Outcome o = job.run(args);
      EXPECT_EQ(o.result.exitCode, 2);
      EXPECT_EQ(o.result.out, kBanner + line(c, msg::kNoFileName) + usage(c));
      EXPECT_FALSE(o.printerCreated);
    }
  }
}

TEST(RunSequence, ExtensionGivesTheClass) {
  enum Kind { kRaw, kKnp, kConverter, kUnfamiliar };
  struct Case {
    std::string argument;
    Kind kind;
    std::string missing = "";  // kConverter: the message when the converter is not there
  };
  const std::vector<Case> cases = {
      {"PIC", kRaw},  // read as PIC.Q0, not as the file PIC
      {"PIC.Q0", kRaw},
      {"PIC.q0", kRaw},
      {"pic.rgb", kRaw},
      {"dir.x/PIC", kRaw},  // the dot lies before the last '/'
      {"PIC.KNP", kKnp},
      {"pic.knp", kKnp},
      {"PIC.Jpg", kConverter, msg::kJpgMissing},
      {"dir.x/PIC.jpg", kConverter, msg::kJpgMissing},
      {"PIC.JPEG", kConverter, msg::kJpgMissing},
      {"PIC.jpe", kConverter, msg::kJpgMissing},
      {"PIC.tif", kConverter, msg::kTifMissing},
      {"PIC.Tiff", kConverter, msg::kTifMissing},
      {"PIC.bmp", kConverter, msg::kBmpMissing},
      {"PIC.GIF", kConverter, msg::kGifMissing},
      {"PIC.mag", kConverter, msg::kMagMissing},
      {"PIC.PI", kConverter, msg::kPiMissing},
      {"PIC.png", kConverter, msg::kPngMissing},
      {"PIC.WEBP", kConverter, msg::kWebpMissing},
      {"PIC.heic", kConverter, msg::kHeifMissing},
      {"PIC.HEIF", kConverter, msg::kHeifMissing},
      {"PIC.avif", kConverter, msg::kHeifMissing},
      {"PIC.", kUnfamiliar},
      {"PIC.JPG2", kUnfamiliar},
      {"PIC.Q01", kUnfamiliar},
      {"PIC.JP", kUnfamiliar},
      {"PIC.K", kUnfamiliar},
      {"PIC.RGB.OLD", kUnfamiliar},
      {"dir.x/PIC.", kUnfamiliar},
      {"PIC.Q0 ", kUnfamiliar},
  };
  // Both pictures are 3 x 2, printed 6 x (2·6 div 3 = 4).
  const Bytes colours = swatchPattern(3, 2, 7);
  const Bytes rgb = swatchRgb(colours);
  const Bytes grey = swatchGreyPixels(3, 2);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.argument);
    Job job;
    job.useLoneProgram();
    mkdir(job.file("dir.x").c_str(), 0700);
    for (const std::string stem : {"PIC", "pic", "dir.x/PIC"}) {
      job.write(stem + ".Q0", bytesOf(rgb));
      job.write(stem + ".q0", bytesOf(rgb));
      job.write(stem + ".rgb", bytesOf(rgb));
      job.write(stem + ".fal", "three by two\n3 2\n");
      job.write(stem + ".KNP", knpGrey(3, 2, grey));
      job.write(stem + ".knp", knpGrey(3, 2, grey));
    }
    job.write("PIC", "not a picture");
    Outcome o = job.run({"-x6", k.argument});
    switch (k.kind) {
      case kRaw: {
        Expected e = expectPage(levelPicture(3, 2, swatchGreys(colours, 0), kCurveA3), {{6, 4}},
                                job.charset());
        EXPECT_EQ(o.result.exitCode, 0) << describe(o);
        EXPECT_TRUE(sameBytes(o.printer, e.printer));
        break;
      }
      case kKnp: {
        Expected e = expectPage(levelPicture(3, 2, grey, kCurveA3), {{6, 4}}, job.charset());
        EXPECT_EQ(o.result.exitCode, 0) << describe(o);
        EXPECT_TRUE(sameBytes(o.printer, e.printer));
        break;
      }
      case kConverter:
        EXPECT_EQ(o.result.exitCode, 4) << describe(o);
        EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(k.missing));
        expectNoPrinterFile(o);
        break;
      case kUnfamiliar:
        EXPECT_EQ(o.result.exitCode, 2) << describe(o);
        EXPECT_EQ(o.result.out, kBanner + unfamiliarFormat(job.charset(), k.argument));
        EXPECT_FALSE(o.printerCreated);
        break;
    }
  }
}

TEST(RunSequence, UsersKnpFileIsReadWhereItLiesAndKept) {
  Job job;
  mkdir(job.file("photos").c_str(), 0700);
  const std::string picture = knpGrey(4, 4, Bytes(16, 70));
  job.write("photos/CAT.KNP", picture);
  for (const std::string& name : {std::string("photos/CAT.KNP"), job.file("photos/CAT.KNP")}) {
    SCOPED_TRACE(name);
    Outcome o = job.run({"-x8", name});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(job.read("photos/CAT.KNP"), picture);
    EXPECT_TRUE(job.tmpEntries().empty());
  }
}

// A printer that stops taking bytes: the message, exit code 9, and nothing
// sent after the block that failed. A picture shows its end message before
// the eject, so a failed eject comes after it.
TEST(RunSequence, PrinterThatStopsTakingBytes) {
  // 4 x 3 printed 40 x (3·40 div 4 = 30)
  const Bytes grey = swatchGreyPixels(4, 3);
  const Expected page = expectPage(levelPicture(4, 3, grey, kCurveA3), {{40, 30}}, Charset::kUtf8);
  const size_t total = page.printer.size();
  ASSERT_GT(total, 200u);
  struct Case {
    const char* what;
    long limit;
    bool finishedShown;
  };
  const std::vector<Case> cases = {
      {"in the reset", 1, false},
      {"in the first raster line", 10, false},
      {"half way", static_cast<long>(total / 2), false},
      {"in the eject", static_cast<long>(total) - 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("PIC.KNP", knpGrey(4, 3, grey));
    job.printerByteLimit = k.limit;
    Outcome o = job.run({"-x40", "PIC.KNP"});
    EXPECT_EQ(o.result.exitCode, 9) << describe(o);
    expectNoPrinterFile(o);
    const std::string& out = o.result.out;
    const std::string ending =
        (k.finishedShown ? job.finished() : "") + job.line(msg::kNotAllTaken);
    ASSERT_GE(out.size(), ending.size());
    EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
    EXPECT_EQ(out.find(job.finished()) != std::string::npos, k.finishedShown);
  }
  // A printer device that takes nothing at all.
  Job job;
  job.write("PIC.KNP", knpGrey(4, 3, grey));
  job.set("KANTERO_PRINTER", "/dev/full");
  Outcome o = job.run({"-x40", "PIC.KNP"});
  EXPECT_EQ(o.result.exitCode, 9) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kNotAllTaken));
}

TEST(RunSequence, PrinterFileThatCannotBeMadeIsAnUnusablePrinter) {
  Job job;
  job.set("KANTERO_PRINTER", job.file("no-such-folder/printer.out"));
  job.timeLimitSeconds = 20;
  Outcome o = job.run({"-t1"});
  EXPECT_FALSE(o.result.timedOut);
  EXPECT_EQ(o.result.exitCode, 3) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kPrinterUnusable));
}

// A printer that never answers: the wait goes on with the prompt shown until
// the user breaks off, which ends the run with no further output.
TEST(RunSequence, WaitForThePrinterEndsWithTheUsersBreak) {
  Job job;
  job.set("KANTERO_PRINTER", "/dev/no-such-printer");
  job.program = "/usr/bin/timeout";
  job.timeLimitSeconds = 20;
  Outcome o = job.run({"--preserve-status", "-s", "INT", "1", kanteroProgram(), "-t1"});
  EXPECT_FALSE(o.result.timedOut);
  EXPECT_EQ(o.result.exitCode, 128 + SIGINT) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.say(kPrompt));
}

// The same runs under both charsets: every text converted, file names kept
// as the bytes given.
TEST(Messages, ShiftJisUnderCAndUtf8UnderCUtf8) {
  for (Charset c : {Charset::kShiftJis, Charset::kUtf8}) {
    SCOPED_TRACE(charsetName(c));
    Job job(c);
    job.write("G.KNP", knpGrey(2, 2, {0, 80, 160, 240}));
    job.write("BAD.KNP", knpHeader(2, 2, 9) + "abcd");
    job.write(kShiftJisName + ".KNP", knpGrey(2, 2, {0, 80, 160, 240}));
    const std::string P = kBanner + prompt(c);
    struct Case {
      std::vector<std::string> args;
      std::string screen;
      int exitCode;
    };
    const std::vector<Case> cases = {
        {{"-x2", "G.KNP"}, P + "  1/  2\r  2/  2\r" + finished(c), 0},
        {{"-x2", kShiftJisName + ".KNP"}, P + "  1/  2\r  2/  2\r" + finished(c), 0},
        {{kShiftJisName + ".JPG2"}, kBanner + unfamiliarFormat(c, kShiftJisName + ".JPG2"), 2},
        {{"BAD.KNP"}, P + line(c, msg::kTempBad), 4},
        {{"NONE.KNP"}, P + line(c, msg::kTempOpen), 2},
        {{"PIC"}, P + line(c, msg::kFalOpen), 4},
        {{"-d0", "PIC"}, kBanner + line(c, msg::kDitherOpen), 4},
        {{"-g0", "PIC"}, kBanner + line(c, msg::kGammaOpen), 4},
        {{"-o1,2,3"}, kBanner + parameterError(c, "-o1 2 3"), 2},
        {{"-t1", "-p6"}, P + finished(c), 0},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(joined(k.args));
      Outcome o = job.run(k.args);
      EXPECT_EQ(o.result.exitCode, k.exitCode) << describe(o);
      EXPECT_EQ(o.result.out, k.screen);
    }
  }
}

}  // namespace
}  // namespace kantero::cli
