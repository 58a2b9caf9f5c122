// SPDX-License-Identifier: Apache-2.0
// What the destination tests print and compare: the print jobs, the
// folder and environment they run in, the bytes a regular file receives
// for a job, the reference every other destination must match byte for
// byte, and the checks of a run that waits for its printer.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/bytes.h"
#include "support/pictures.h"
#include "support/printer_commands.h"
#include "support/process.h"
#include "support/screen_texts.h"
#include "support/temp_folder.h"

namespace kantero::testing {

// One print job: the arguments, run in a folder that holds the picture
// "PICTURE.KNP".
struct PrintJob {
  const char* name;
  std::vector<std::string> arguments;
};

inline const std::vector<PrintJob>& printJobs() {
  static const std::vector<PrintJob> jobs = {
      {"grid page", {"-t1"}},
      {"KNP picture", {"-x800", "-y600", "-d4", "-o100,50", "PICTURE.KNP"}},
  };
  return jobs;
}

// Puts the job's picture into the folder.
inline void preparePictureFolder(const TempFolder& folder) {
  folder.write("PICTURE.KNP", knpGreyPicture(48, 36));
}

// The environment of a run in the folder: the printer named, UTF-8
// messages, and the folder as TMP.
inline RunOptions printerOptions(const std::string& printer, const TempFolder& folder,
                                 double seconds = 60) {
  RunOptions options = kanteroOptions(folder.path(), printer, folder.path());
  options.timeLimitSeconds = seconds;
  return options;
}

// The bytes a regular file receives for the job: the reference stream.
inline std::string fileDestinationBytes(const PrintJob& job) {
  TempFolder folder;
  preparePictureFolder(folder);
  RunResult r = runProgram(kanteroProgram(), job.arguments,
                           printerOptions(folder.file("printer.out"), folder));
  EXPECT_EQ(r.exitCode, 0) << job.name << "\n" << r.out << r.err;
  std::string bytes = folder.read("printer.out");
  // Every page starts with the reset and ends with the page eject.
  EXPECT_EQ(bytes.substr(0, 2), kReset) << job.name;
  EXPECT_GE(bytes.size(), 5u);
  EXPECT_TRUE(endsWith(bytes, kEject)) << job.name;
  return bytes;
}

inline bool runningAsRoot() { return geteuid() == 0; }

// Checks that a run waits for its printer: the prompt is up, and a moment
// later the program still runs with nothing shown after the prompt.
inline void expectWaitingWithThePrompt(RunningProgram& program, double moment = 0.3) {
  ASSERT_TRUE(program.waitForOutput(kPrompt)) << program.out();
  program.waitForOutput(kPromptBlank, moment);
  EXPECT_TRUE(program.running());
  EXPECT_TRUE(endsWith(program.out(), kPrompt)) << program.out();
}

// Breaks off a run that waits with the prompt: it ends at once by SIGINT,
// with the prompt the last thing it showed.
inline RunResult expectBreakEndsTheWait(RunningProgram& program) {
  program.signal(SIGINT);
  RunResult r = program.finish(20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, SIGINT) << "exit code " << r.exitCode;
  EXPECT_TRUE(endsWith(r.out, kPrompt)) << r.out;
  return r;
}

}  // namespace kantero::testing
