// SPDX-License-Identifier: Apache-2.0
#include "ipp/printing_mark.h"

#include <unistd.h>

namespace kantero {

PrintingMark::~PrintingMark() {
  if (!path_.empty()) unlink(path_.c_str());
}

void PrintingMark::set() {
  if (!path_.empty()) return;
  char path[1024];
  const int fd = papplJobOpenFile(job_, path, sizeof path, nullptr, kPrintingMarkExtension, "w");
  if (fd < 0) {
    papplLogJob(job_, PAPPL_LOGLEVEL_WARN, "Cannot mark the job as printing in the spool folder.");
    return;
  }
  close(fd);
  path_ = path;
}

}  // namespace kantero
