// SPDX-License-Identifier: Apache-2.0
#include "filter/page_copies.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "filter/raster_page.h"

namespace kantero {

int jobCopiesOf(const char* argument) {
  if (argument == nullptr) return 1;
  char* end = nullptr;
  errno = 0;
  const long copies = std::strtol(argument, &end, 10);
  if (end == argument || *end != '\0' || errno != 0 || copies < 1) return 1;
  return static_cast<int>(std::min(copies, long{kMaxCopies}));
}

PageCopies copiesOfPage(const cups_page_header2_t& header, int page, int jobCopies, int width,
                        int height) {
  PageCopies copies;
  const int64_t asked = header.NumCopies;
  if (asked <= 1) return copies;
  const std::string start =
      "page " + std::to_string(page) + " asks for " + std::to_string(asked) + " copies; ";
  if (asked > jobCopies) {
    copies.count = jobCopies;
    copies.warning = start + "the job asks for " + std::to_string(jobCopies) + ", so " +
                     std::to_string(jobCopies) + (jobCopies == 1 ? " is" : " are") + " printed";
  } else {
    copies.count = static_cast<int>(asked);
  }
  const int64_t dotBytes = int64_t{(width + 7) / 8} * height;
  const int64_t most = dotBytes > 0 ? std::max<int64_t>(1, kMaxCopyDotBytes / dotBytes) : asked;
  if (copies.count > most) {
    copies.warning = start + std::to_string(copies.count) + " copies would make " +
                     std::to_string(copies.count * dotBytes >> 20) + " MB of dots, more than the " +
                     std::to_string(kMaxCopyDotBytes >> 20) +
                     " MB the copies of a page may make, so " + std::to_string(most) +
                     (most == 1 ? " is" : " are") + " printed";
    copies.count = static_cast<int>(most);
  }
  return copies;
}

}  // namespace kantero
