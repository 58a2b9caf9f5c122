// SPDX-License-Identifier: Apache-2.0
// libFuzzer entry: any bytes through the stream reader, every page drawn
// row by row, so that a fault anywhere in decoding or drawing shows up
// under the sanitizers. The bytes are read twice, whole and in small pieces
// (of 1 to 13 bytes, by the first byte), and under the preview's own bounds:
// a reading that depends on where the pieces are cut is a finding too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "byte_source.h"
#include "papers.h"
#include "stream_reader.h"

namespace {

class DrawingSink : public kantero::view::PageSink {
 public:
  bool takePage(const kantero::view::Page& page) override {
    row_.assign(static_cast<size_t>((page.width() + 7) / 8 + 1), 0);
    for (int32_t y = 0; y < page.height(); ++y) {
      page.drawRow(y, row_.data(), static_cast<int32_t>(row_.size()));
      for (uint8_t byte : row_) drawn += byte;
    }
    sizes += std::to_string(page.height()) + "x" + std::to_string(page.width()) + " ";
    return true;
  }
  uint64_t drawn = 0;  // a checksum of every row drawn
  std::string sizes;   // height x width of every page

 private:
  std::vector<uint8_t> row_;
};

std::string outcome(const kantero::view::StreamSummary& s, const DrawingSink& sink) {
  std::string text = std::to_string(s.pages) + " " + std::to_string(s.rows) + " " +
                     std::to_string(s.inkedDots) + " " + std::to_string(sink.drawn) + " " +
                     sink.sizes;
  if (s.error) text += std::to_string(s.error->offset) + " " + s.error->message;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DrawingSink whole;
  kantero::view::MemorySource all(data, size);
  std::string first =
      outcome(kantero::view::readStream(all, &whole, kantero::view::kDefaultLimits), whole);
  DrawingSink cut;
  kantero::view::MemorySource pieces(data, size, size > 0 ? 1 + data[0] % 13 : 1);
  std::string second =
      outcome(kantero::view::readStream(pieces, &cut, kantero::view::kDefaultLimits), cut);
  if (first != second) std::abort();
  return 0;
}
