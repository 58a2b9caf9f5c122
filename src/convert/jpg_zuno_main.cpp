// SPDX-License-Identifier: Apache-2.0
// JPG_ZUNO.EXE: turns a JPEG picture into a KNP picture file for kantero.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/converter_main.h"

namespace {

// A progressive JPEG makes libjpeg keep every coefficient of the picture,
// tens of megabytes for a photograph, and that buffer fills much faster from
// transparent huge pages. glibc's allocator asks the kernel for them only
// when its tunable glibc.malloc.hugetlb is set as the program starts, so the
// program starts itself once more with the tunable added, unless the user
// set it already. Only a speed hint: when the restart cannot be made, the
// conversion simply goes on, with the same result.
void restartWithHugePages(char** argv) {
  constexpr char kTunable[] = "glibc.malloc.hugetlb";
  const char* current = std::getenv("GLIBC_TUNABLES");
  if (current != nullptr && std::strstr(current, kTunable) != nullptr) return;
  char value[1024];
  int n = current != nullptr && *current != '\0'
              ? std::snprintf(value, sizeof value, "%s:%s=1", current, kTunable)
              : std::snprintf(value, sizeof value, "%s=1", kTunable);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof value) return;
  if (setenv("GLIBC_TUNABLES", value, 1) != 0) return;
  execv("/proc/self/exe", argv);  // returns only when the restart failed
}

}  // namespace

int main(int argc, char** argv) {
  restartWithHugePages(argv);
  return kantero::convert::runConverter(argc, argv, "JPG_ZUNO.EXE", kantero::convert::readJpeg);
}
