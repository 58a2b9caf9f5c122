// SPDX-License-Identifier: Apache-2.0
// The mark a job leaves in the spool folder once its first page goes to
// the printer, and takes away when it ends, however it ends. PAPPL 1.3.1
// saves a job that was printing when the application stopped (a crash, a
// kill) as printing, and never prints it again; at the next start the
// application tells by the mark whether any of it reached the printer
// (state_repair.h): a job without one is printed, one with one is not
// printed twice.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace kantero {

class PrintingMark {
 public:
  explicit PrintingMark(pappl_job_t* job) : job_(job) {}
  ~PrintingMark();
  PrintingMark(const PrintingMark&) = delete;
  PrintingMark& operator=(const PrintingMark&) = delete;

  // Makes the mark (the first time only): a file
  // p<printer>j<job>-<name>.printing in the spool folder.
  void set();

 private:
  pappl_job_t* job_;
  std::string path_;
};

// The extension of the mark's file.
inline constexpr const char* kPrintingMarkExtension = "printing";

}  // namespace kantero
