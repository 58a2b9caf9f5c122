// SPDX-License-Identifier: Apache-2.0
// The summary of a stream that kantero-view -s and -S print: the byte count,
// the counts of pages, rows, inked dots and commands, the largest data
// block, then one line per page.
//
// The page lines are collected while the stream is read and printed at the
// end, after the counts. Memory stays bounded however many pages a stream
// holds: the facts of the first kPagesKeptInMemory pages are kept in memory,
// those of later pages (only met when the page bound is lifted) in an
// unnamed temporary file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "stream_reader.h"

namespace kantero::view {

// What the summary tells of one page.
struct PageFacts {
  int32_t width;   // of the picture, padding included
  int32_t height;  // of the picture, padding included
  int32_t rows;    // dot rows of the page itself
  int64_t inked;
  bool ejected;  // false for the unfinished page of a stream that stops inside it
};

class SummaryText {
 public:
  static constexpr size_t kPagesKeptInMemory = 1000;

  SummaryText() = default;
  ~SummaryText();
  SummaryText(const SummaryText&) = delete;
  SummaryText& operator=(const SummaryText&) = delete;

  // Adds the next page. Never fails: pages that can be kept neither in
  // memory nor in the temporary file are counted and named as not listed.
  void addPage(const PageFacts& facts);
  // Prints the whole summary to out.
  void print(std::FILE* out, const StreamSummary& summary) const;

 private:
  void printPage(std::FILE* out, int64_t number, const PageFacts& page) const;

  std::vector<PageFacts> kept_;
  std::FILE* spill_ = nullptr;
  std::string spillFailure_;  // why there is no temporary file, once it failed
  int64_t spilled_ = 0;
  int64_t notListed_ = 0;
  int64_t area_ = 0;  // dots of all pictures, for the coverage of the whole stream
};

}  // namespace kantero::view
