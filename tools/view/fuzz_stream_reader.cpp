// libFuzzer entry: any bytes through the stream reader, every page drawn
// row by row, so that a fault anywhere in decoding or drawing shows up
// under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream_reader.h"

namespace {

class DrawingSink : public kantero::view::PageSink {
 public:
  bool takePage(const kantero::view::Page& page) override {
    row_.assign(static_cast<size_t>((page.width() + 7) / 8 + 1), 0);
    for (int32_t y = 0; y < page.height(); ++y) {
      page.drawRow(y, row_.data(), static_cast<int32_t>(row_.size()));
    }
    return true;
  }

 private:
  std::vector<uint8_t> row_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DrawingSink sink;
  kantero::view::readStream(data, size, &sink);
  return 0;
}
