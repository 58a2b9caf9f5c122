// A printer that is kantero's standard output, for a pipe into another
// program (... | lp -o raw) or a file the shell opened. It is always ready;
// a page's end writes out what is gathered but leaves the descriptor open,
// so that further pages can follow.
#include <unistd.h>

#include "printer/destinations/descriptor_output.h"
#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

class StandardOutputDestination final : public Destination {
 public:
  Readiness attempt() override {
    output_.start(STDOUT_FILENO);
    return Readiness::kReady;
  }
  int initialise() override { return 0; }
  BytesNotTaken write(const uint8_t* bytes, int count) override {
    return {output_.write(bytes, count)};
  }
  void settle() override { output_.flush(); }
  bool drain() override { return output_.flush(); }
  bool finishPage() override { return output_.flush(); }

 private:
  DescriptorOutput output_;
};

}  // namespace

std::unique_ptr<Destination> makeStandardOutputDestination() {
  return std::make_unique<StandardOutputDestination>();
}

}  // namespace kantero
