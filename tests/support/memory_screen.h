// SPDX-License-Identifier: Apache-2.0
// A Screen (common/screen.h) that writes into memory, for the tests that
// look at what a room shows without running the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/screen.h"

namespace kantero::testing {

class MemoryScreen {
 public:
  explicit MemoryScreen(bool utf8 = true) : screen_(file_, utf8) {}
  ~MemoryScreen() {
    std::fclose(file_);
    std::free(text_);
  }
  MemoryScreen(const MemoryScreen&) = delete;
  MemoryScreen& operator=(const MemoryScreen&) = delete;

  Screen& screen() { return screen_; }
  // Everything shown so far.
  std::string shown() {
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_ = open_memstream(&text_, &size_);
  Screen screen_;
};

}  // namespace kantero::testing
