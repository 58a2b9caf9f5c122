// What the destination tests print and compare: the print jobs, the
// folder and environment they run in, and the bytes a regular file
// receives for a job, the reference every other destination must match
// byte for byte.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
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

}  // namespace kantero::testing
