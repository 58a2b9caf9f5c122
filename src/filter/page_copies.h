// SPDX-License-Identifier: Apache-2.0
// How many times the filter sends a page.
//
// A queue of this driver gets its copies from CUPS itself: the converters
// before the filter put each copy into the raster, and every page header
// asks for one. A header may still ask for more (a stream from elsewhere,
// or a queue whose PPD was changed to let the printer make the copies);
// the filter then sends no more copies than the job asked CUPS for (its
// copies argument, which CUPS keeps within its own limit of 9999), and no
// more than make kMaxCopyDotBytes of dots in all, so that a small stream
// cannot make gigabytes of printer bytes.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <string>

namespace kantero {

// The most dots (bytes of 8 dots) the copies of one page may make: some
// 225 copies of the largest page the printer takes, far more of a smaller
// one.
constexpr int64_t kMaxCopyDotBytes = int64_t{256} << 20;

// The job's copies as the filter's copies argument gives them: 1 to 9999
// (CUPS's own limit for a job); 1 for an argument that is no number of
// copies.
int jobCopiesOf(const char* argument);

struct PageCopies {
  int count = 1;        // the times the page is sent, 1..
  std::string warning;  // why fewer than the header asked for; empty when none
};

// The copies of page `page` whose header (accepted by refusalOfHeader) was
// read, for a job of jobCopies copies, when the printer gets width x height
// dots of it.
PageCopies copiesOfPage(const cups_page_header2_t& header, int page, int jobCopies, int width,
                        int height);

}  // namespace kantero
