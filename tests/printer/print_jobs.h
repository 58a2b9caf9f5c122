// What the destination tests print and compare: the built kantero, the
// texts it shows about the printer, a small KNP picture, and the bytes a
// regular file receives for a job, the reference every other destination
// must match byte for byte.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {

inline const std::string kPrompt = "\rプリンターの電源を入れてください。";
inline const std::string kPromptBlank = "\r" + std::string(34, ' ') + "\r";
inline const std::string kUnusable = "プリンターが使用できません(2)\n";
inline const std::string kNotAll = "全部、出力出来なかったの ;_;\n";
inline const std::string kFinished = "印刷は終了しました。\n";

inline std::string kanteroProgram() { return binFolder() + "/kantero"; }

// A grey KNP picture: "ZORVIK", width, height, pixelKind 8 (little-endian
// 16-bit), then one grey byte per pixel: a diagonal ramp with a dark frame,
// so that dithering gives every kind of row.
inline std::string knpGreyPicture(int width, int height) {
  std::string file = "ZORVIK";
  for (int value : {width, height, 8}) {
    file += static_cast<char>(value & 0xFF);
    file += static_cast<char>(value >> 8);
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      file += static_cast<char>(frame ? 10 : (x * 255 / width + y * 64 / height) % 256);
    }
  }
  return file;
}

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

// The environment of a run: the printer named, UTF-8 messages, and a TMP
// of the test's own.
inline RunOptions printerOptions(const std::string& printer, const TempFolder& folder,
                                 double seconds = 60) {
  RunOptions options;
  options.workingFolder = folder.path();
  options.environment["KANTERO_PRINTER"] = printer;
  options.environment["LC_ALL"] = "C.UTF-8";
  options.environment["TMP"] = folder.path();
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
  EXPECT_EQ(bytes.substr(0, 2), "\x1b\x40") << job.name;
  EXPECT_GE(bytes.size(), 5u);
  if (bytes.size() >= 3) {
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\x1b\x19\x52") << job.name;
  }
  return bytes;
}

inline bool runningAsRoot() { return geteuid() == 0; }

}  // namespace kantero::testing
