// What the fault tests share: the texts kantero shows, the pictures they
// print, and a folder laid out for a run.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printer/print_jobs.h"
#include "printer/running_program.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {

inline const std::string kBanner = "ZOR-VIK graphics controler for PC-9801 Ver 1.00\n";
inline const std::string kReset = "\x1b\x40";
inline const std::string kEject = "\x1b\x19\x52";

inline bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A palette KNP picture of the size given: "ZORVIK", width, height, kind 0,
// a palette of greys, then rows of indices.
inline std::string knpPalettePicture(int width, int height) {
  std::string file = "ZORVIK";
  for (int value : {width, height, 0}) {
    file += static_cast<char>(value & 0xFF);
    file += static_cast<char>(value >> 8);
  }
  for (int n = 0; n < 256; ++n) file += std::string(3, static_cast<char>(255 - n));
  for (int i = 0; i < width * height; ++i) file += static_cast<char>((i * 13) % 256);
  return file;
}

// Raw RGB pixels of the size given: colour ramps.
inline std::string rawRgbPicture(int width, int height) {
  std::string pixels;
  for (int i = 0; i < width * height; ++i) {
    pixels += static_cast<char>(i % 256);
    pixels += static_cast<char>((i * 3) % 256);
    pixels += static_cast<char>(255 - i % 256);
  }
  return pixels;
}

// The environment of a fault run: the printer, UTF-8 messages, a TMP.
inline RunOptions faultOptions(const std::string& workingFolder, const std::string& printer,
                               const std::string& tmp) {
  RunOptions options;
  options.workingFolder = workingFolder;
  options.environment["KANTERO_PRINTER"] = printer;
  options.environment["LC_ALL"] = "C.UTF-8";
  options.environment["TMP"] = tmp;
  options.environment["TMPDIR"] = std::nullopt;
  return options;
}

// The names in a folder.
inline std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename());
  }
  return names;
}

// How a run ended and what it showed (the first 2000 bytes of each).
inline std::string describeRun(const RunResult& r) {
  std::string how = r.timedOut      ? "timed out"
                    : r.signal != 0 ? "killed by signal " + std::to_string(r.signal)
                                    : "exit " + std::to_string(r.exitCode);
  return how + "\nstdout: " + r.out.substr(0, 2000) + "\nstderr: " + r.err.substr(0, 2000);
}

}  // namespace kantero::testing
