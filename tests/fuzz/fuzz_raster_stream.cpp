// SPDX-License-Identifier: Apache-2.0
// Fuzzes the CUPS filter's job: any bytes as the raster stream on its
// input, printed to the memory printer with the method, the density and
// the job's copies the first byte picks, each page placed by its header
// against a PPD of one page size (A4, with the driver's imageable area).
// Whatever the input, the job ends with a result or a Failure, never a
// crash or a hang; whatever it sent is a stream the preview's reader
// follows to its end (a page the stream breaks off in is ejected), and a
// job that printed sent at least a page.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/failure.h"
#include "filter/filter_options.h"
#include "filter/print_job.h"
#include "filter/queue_ppd.h"
#include "filter/raster_input.h"
#include "filter/report.h"
#include "fuzz_check.h"
#include "page/page_events.h"
#include "page/page_printer.h"
#include "printer/channel.h"
#include "printer/models/models.h"
#include "stream_reader.h"
#include "support/memory_destination.h"

namespace {

FILE* nowhere() {
  static FILE* file = std::fopen("/dev/null", "w");
  return file;
}

// A PPD of one page size, A4 with the 300 dpi model's imageable area, read
// once from a file of its own.
const kantero::QueuePpd& a4Ppd() {
  static const kantero::QueuePpd* ppd = [] {
    const char text[] =
        "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
        "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
        "*DefaultImageableArea: A4\n*ImageableArea A4: \"9.5 49 585.5 793\"\n"
        "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n";
    const int fd = memfd_create("ppd", 0);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    auto* read = new kantero::QueuePpd(path.c_str());
    FUZZ_CHECK(read->read());
    return read;
  }();
  return *ppd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kantero;
  if (size < 1) return 0;
  FilterOptions options;
  options.dither = static_cast<Dither>(data[0] % 5);
  options.density = 1 + data[0] / 5 % 10;

  // The stream comes through a descriptor, as the filter reads it.
  const int fd = memfd_create("raster", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1));
  FUZZ_CHECK(lseek(fd, 0, SEEK_SET) == 0);

  MemoryDestination memory;
  bool printed = false;
  {
    RasterInput input(fd, nullptr);
    if (input.open()) {
      Report report(nowhere());
      PageEvents events;
      PrinterChannel channel(memory, events, 0);
      PagePrinter printer(kanteroModel(), channel, events);
      try {
        printed =
            printJob(input, options, a4Ppd(), 1 + data[0] % 3, printer, report) == JobEnd::kPrinted;
      } catch (const Failure&) {
      }
    }
  }
  close(fd);

  const std::string stream = memory.stream();
  if (printed || !stream.empty()) {
    const view::StreamSummary summary =
        view::readStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), nullptr);
    FUZZ_CHECK(!summary.error);
    FUZZ_CHECK(summary.commands.reset == 1);
    if (printed) FUZZ_CHECK(summary.pages >= 1);
  }
  return 0;
}
