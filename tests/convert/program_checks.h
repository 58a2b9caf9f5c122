// SPDX-License-Identifier: Apache-2.0
// Running a converter program as kantero does, and judging what it left.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/process.h"

namespace kantero::testing {

// Runs PROGRAM KANTERO input output with KANTERO_COLOURSPACE removed unless
// colourSpace names a value, and a time limit that only a hang reaches.
inline RunResult runConverterProgram(const std::string& program, const std::string& input,
                                     const std::string& output,
                                     std::optional<std::string> colourSpace = std::nullopt,
                                     double timeLimitSeconds = 120) {
  RunOptions options;
  options.environment["KANTERO_COLOURSPACE"] = colourSpace;
  options.timeLimitSeconds = timeLimitSeconds;
  return runProgram(program, {"KANTERO", input, output}, options);
}

// AddressSanitizer reserves terabytes of address space for its shadow
// memory, so a program built with it cannot run under an address-space
// limit at all.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceLimitsWork = false;
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif

// Runs PROGRAM KANTERO input output like runConverterProgram, under
// prlimit: at most addressSpaceBytes of address space (left out where
// kAddressSpaceLimitsWork is false) and processorSeconds of processor time
// (0: no such limit), for checking that a file cannot make a converter take
// more; the run itself is killed after wallSeconds, which only a hang
// reaches. With neither limit left the program runs as it is.
inline RunResult runConverterBounded(const std::string& program, const std::string& input,
                                     const std::string& output, long long addressSpaceBytes,
                                     int processorSeconds = 10, double wallSeconds = 60) {
  RunOptions options;
  options.environment["KANTERO_COLOURSPACE"] = std::nullopt;
  options.timeLimitSeconds = wallSeconds;
  std::vector<std::string> limits;
  if (kAddressSpaceLimitsWork) limits.push_back("--as=" + std::to_string(addressSpaceBytes));
  if (processorSeconds > 0) limits.push_back("--cpu=" + std::to_string(processorSeconds));
  if (limits.empty()) return runProgram(program, {"KANTERO", input, output}, options);
  limits.insert(limits.end(), {"--", program, "KANTERO", input, output});
  return runProgram("/usr/bin/prlimit", limits, options);
}

// How a run ended, for failure messages.
inline std::string describe(const RunResult& r) {
  std::string s = r.timedOut      ? "timed out"
                  : r.signal != 0 ? "killed by signal " + std::to_string(r.signal)
                                  : "exit " + std::to_string(r.exitCode);
  return s + ", stderr: \"" + r.err + "\"";
}

inline int lineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A clean refusal: exit 1, nothing on standard output, and exactly one line
// "PROGRAM: INPUT: reason" on standard error with a non-empty reason.
inline ::testing::AssertionResult isCleanRefusal(const RunResult& r, const std::string& name,
                                                 const std::string& input) {
  if (r.timedOut || r.signal != 0 || r.exitCode != 1) {
    return ::testing::AssertionFailure() << "expected exit 1; " << describe(r);
  }
  const std::string prefix = name + ": " + input + ": ";
  if (lineCount(r.err) != 1 || r.err.back() != '\n' || r.err.rfind(prefix, 0) != 0 ||
      r.err.size() <= prefix.size() + 1) {
    return ::testing::AssertionFailure()
           << "expected one line \"" << prefix << "reason\" on stderr; got \"" << r.err << "\"";
  }
  if (!r.out.empty()) return ::testing::AssertionFailure() << "stdout not empty: " << r.out;
  return ::testing::AssertionSuccess();
}

// A KNP picture file taken apart; ok is false (and problem says why) when
// the bytes are not a whole KNP picture.
struct KnpFile {
  bool ok = false;
  std::string problem;
  int width = 0;
  int height = 0;
  int pixelKind = -1;
  std::string palette;  // 768 bytes for a palette picture
  std::string pixels;   // width * height bytes
};

inline KnpFile parseKnp(const std::string& bytes) {
  KnpFile knp;
  auto le16 = [&](size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                (static_cast<uint8_t>(bytes[at + 1]) << 8));
  };
  if (bytes.size() < 12) {
    knp.problem = "shorter than the 12-byte header (" + std::to_string(bytes.size()) + " bytes)";
    return knp;
  }
  if (bytes.compare(0, 6, "ZORVIK") != 0) {
    knp.problem = "does not start with ZORVIK";
    return knp;
  }
  knp.width = le16(6);
  knp.height = le16(8);
  knp.pixelKind = le16(10);
  if (knp.pixelKind != 0 && knp.pixelKind != 8) {
    knp.problem = "pixel kind " + std::to_string(knp.pixelKind);
    return knp;
  }
  if (knp.width < 1 || knp.width > 24576 || knp.height < 1) {
    knp.problem = "size " + std::to_string(knp.width) + " x " + std::to_string(knp.height);
    return knp;
  }
  const size_t start = knp.pixelKind == 0 ? 780 : 12;
  const size_t expected = start + static_cast<size_t>(knp.width) * static_cast<size_t>(knp.height);
  if (bytes.size() != expected) {
    knp.problem =
        std::to_string(bytes.size()) + " bytes, header promises " + std::to_string(expected);
    return knp;
  }
  if (knp.pixelKind == 0) knp.palette = bytes.substr(12, 768);
  knp.pixels = bytes.substr(start);
  knp.ok = true;
  return knp;
}

inline bool isCharacterDevice(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace kantero::testing
