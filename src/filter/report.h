// SPDX-License-Identifier: Apache-2.0
// What the filter tells CUPS: one line per message on standard error, with
// the prefix CUPS reads (PAGE:, INFO:, WARNING:, ERROR:, DEBUG:). Each line
// is pushed out at once, so that the scheduler shows it while the job runs.
// (Standard error has no buffer: the line is built whole and written once.)
#pragma once

#include <cstdio>
#include <string>

namespace kantero {

class Report {
 public:
  // out must stay open while the report is used.
  explicit Report(FILE* out) : out_(out) {}

  void info(const std::string& text) { line("INFO: ", text); }
  void warning(const std::string& text) { line("WARNING: ", text); }
  void error(const std::string& text) { line("ERROR: ", text); }
  // Only in the log of a spooler that keeps debug lines.
  void debug(const std::string& text) { line("DEBUG: ", text); }
  // Page `page` (1, 2, ...) has gone to the printer, `copies` times.
  void page(int page, int copies) {
    line("PAGE: ", std::to_string(page) + " " + std::to_string(copies));
  }

 private:
  // The line goes out in one write: the other filters of the job write to
  // the same pipe, and a line cut in pieces would mix with theirs.
  void line(const char* prefix, const std::string& text) {
    const std::string whole = prefix + text + "\n";
    std::fwrite(whole.data(), 1, whole.size(), out_);
    std::fflush(out_);
  }

  FILE* out_;
};

}  // namespace kantero
