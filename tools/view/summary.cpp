// SPDX-License-Identifier: Apache-2.0
#include "summary.h"

#include <cerrno>
#include <cstring>

namespace kantero::view {
namespace {

// inked / area as a percentage with two decimals, rounded half up: "20.62%".
std::string percent(int64_t inked, int64_t area) {
  // No pages, or pages without dots, give an area of zero, which must not reach the division
  // below.
  if (area <= 0) return "0.00%";
  // Counts in half hundredths of a percent, then adds one and halves to round: 2 of 3 dots gives
  // 13333, then 6667, printed as 66.67%.
  int64_t hundredths = (inked * 20000 / area + 1) / 2;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld%%", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

}  // namespace

SummaryText::~SummaryText() {
  // Closing a tmpfile() stream also deletes the file.
  if (spill_ != nullptr) std::fclose(spill_);
}

void SummaryText::addPage(const PageFacts& facts) {
  // Widened before multiplying so that a large page cannot overflow 32 bits. This runs before the
  // early returns, so pages that end up unlisted still count towards the coverage.
  area_ += int64_t{facts.width} * facts.height;
  if (kept_.size() < kPagesKeptInMemory) {
    kept_.push_back(facts);
    return;
  }
  // Tried once, at the first page beyond the memory limit: a failure makes notListed_ nonzero
  // below.
  if (notListed_ == 0 && spill_ == nullptr && spillFailure_.empty()) {
    spill_ = std::tmpfile();
    if (spill_ == nullptr) spillFailure_ = std::strerror(errno);
  }
  // After one failure no later page is written, even if space returns. The listed pages thus stay
  // an unbroken run from page 1, which lets print() name the rest as a single range.
  if (notListed_ == 0 && spill_ != nullptr) {
    if (std::fwrite(&facts, sizeof facts, 1, spill_) == 1) {
      ++spilled_;
      return;
    }
    spillFailure_ = std::strerror(errno);
  }
  ++notListed_;
}

void SummaryText::printPage(std::FILE* out, int64_t number, const PageFacts& page) const {
  std::fprintf(out, "page %lld: %d x %d dots, %d rows, %lld dots inked, %s ink coverage%s\n",
               static_cast<long long>(number), page.width, page.height, page.rows,
               static_cast<long long>(page.inked),
               percent(page.inked, int64_t{page.width} * page.height).c_str(),
               page.ejected ? "" : ", unfinished");
}

void SummaryText::print(std::FILE* out, const StreamSummary& summary) const {
  const CommandCounts& c = summary.commands;
  if (summary.ended) {
    std::fprintf(out, "stream: %zu bytes\n", summary.bytesRead);
  } else {
    std::fprintf(out, "stream: %zu bytes read before reading stopped\n", summary.bytesRead);
  }
  std::fprintf(out, "pages: %lld\n", static_cast<long long>(summary.pages));
  std::fprintf(out, "rows: %lld\n", static_cast<long long>(summary.rows));
  std::fprintf(out, "dots inked: %lld\n", static_cast<long long>(summary.inkedDots));
  // The dots come from summary but the area from addPage(), so the pages must have been added
  // before this call.
  std::fprintf(out, "ink coverage: %s\n", percent(summary.inkedDots, area_).c_str());
  std::fprintf(out,
               "commands: reset %lld, horizontal offset %lld, second offset command %lld, "
               "compression mode %lld, plain data %lld, PackBits data %lld, line %lld, "
               "vertical offset %lld, page eject %lld\n",
               static_cast<long long>(c.reset), static_cast<long long>(c.horizontalOffset),
               static_cast<long long>(c.horizontalOffsetSecond),
               static_cast<long long>(c.compressionMode), static_cast<long long>(c.plainData),
               static_cast<long long>(c.packedData), static_cast<long long>(c.line),
               static_cast<long long>(c.verticalOffset), static_cast<long long>(c.pageEject));
  if (summary.largestDataBlock > 0) {
    std::fprintf(out, "largest data block: %d bytes at offset %zu\n", summary.largestDataBlock,
                 summary.largestDataBlockOffset);
  } else {
    std::fprintf(out, "largest data block: none\n");
  }
  int64_t number = 0;
  for (const PageFacts& page : kept_) printPage(out, ++number, page);
  int64_t readBack = 0;
  // Writes are buffered, so a full disk may show only here; then nothing is read back and the
  // spilled pages count as unlisted.
  if (spill_ != nullptr && spilled_ > 0 && std::fflush(spill_) == 0) {
    std::rewind(spill_);
    PageFacts page;
    // The spilled_ bound keeps out a partial record left by a failed write.
    while (readBack < spilled_ && std::fread(&page, sizeof page, 1, spill_) == 1) {
      printPage(out, ++number, page);
      ++readBack;
    }
  }
  // Pages that found no room in the temporary file, or could not be read
  // back from it.
  int64_t unlisted = notListed_ + spilled_ - readBack;
  if (unlisted > 0) {
    std::fprintf(
        out, "pages %lld to %lld: not listed (no room for their lines: %s)\n",
        static_cast<long long>(number + 1), static_cast<long long>(number + unlisted),
        spillFailure_.empty() ? "the temporary file cannot be read back" : spillFailure_.c_str());
  }
}

}  // namespace kantero::view
