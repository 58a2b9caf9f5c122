// SPDX-License-Identifier: Apache-2.0
#include "convert/rd_jpeg_strips.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// After jpeglib.h.
#include <jerror.h>

#include "convert/grey_stage.h"

namespace kantero::convert {
namespace {

// The reader shows at most ten warnings and then one line that says more
// were left out, so a strip keeps one more than that.
constexpr int kWarningsKept = 11;

// What the slots of all threads may take together; fewer threads decode
// when each strip is so large that more would take more.
constexpr size_t kSlotBudget = 3 * 512 * 1024;

// The most rows libjpeg hands over in one call here: an MCU row is at most
// 4 x 8 rows high.
constexpr int kMaxBatchRows = MAX_SAMP_FACTOR * DCTSIZE;

// What became of one strip, filled in by the thread that decodes it.
struct StripReport {
  bool failed = false;
  char reason[JMSG_LENGTH_MAX] = {};
  int warnings = 0;
  char warning[kWarningsKept][JMSG_LENGTH_MAX] = {};
};

// libjpeg's error handling for one strip's decoder.
struct StripErrors {
  jpeg_error_mgr pub;  // first, so that a j_common_ptr's err converts back
  std::jmp_buf jump;
  enum Phase { kHeader, kStart, kRows } phase = kHeader;
  // Whether the warnings of jpeg_start_decompress are the strip's (only
  // the first strip's: they are about the scan, which every strip shares).
  bool keepStartWarnings = false;
  // Where the next strip's data begins in the file (behind the restart
  // marker that begins it). What the decoder meets beyond, in the rows it
  // decodes for the next strip, belongs to that strip, whose own decoder
  // meets it too.
  int64_t boundary = INT64_MAX;
  StripReport* report = nullptr;
};

StripErrors& stripErrors(j_common_ptr cinfo) { return *reinterpret_cast<StripErrors*>(cinfo->err); }

// The file offset of the next byte the decoder takes from its source.
int64_t consumedOffset(j_decompress_ptr cinfo);

[[noreturn]] void failStrip(j_common_ptr cinfo, const char* reason) {
  StripErrors& errors = stripErrors(cinfo);
  errors.report->failed = true;
  if (reason != nullptr) {
    std::snprintf(errors.report->reason, sizeof errors.report->reason, "%s", reason);
  } else {
    (*cinfo->err->format_message)(cinfo, errors.report->reason);
  }
  std::longjmp(errors.jump, 1);
}

[[noreturn]] void onStripErrorExit(j_common_ptr cinfo) { failStrip(cinfo, nullptr); }

// Warnings are judged as the reader judges the whole file's: the ones that
// mean lost picture data end the strip, the others are kept to be shown.
// The header's were shown when the reader read it.
void onStripMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  StripErrors& errors = stripErrors(cinfo);
  if (errors.phase == StripErrors::kHeader) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF: failStrip(cinfo, "file ends inside the picture data");
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC: failStrip(cinfo, nullptr);
    default: break;
  }
  if (errors.phase == StripErrors::kStart && !errors.keepStartWarnings) return;
  if (errors.phase == StripErrors::kRows &&
      consumedOffset(reinterpret_cast<j_decompress_ptr>(cinfo)) > errors.boundary) {
    return;
  }
  StripReport& report = *errors.report;
  if (report.warnings == kWarningsKept) return;
  (*cinfo->err->format_message)(cinfo, report.warning[report.warnings++]);
}

// What one strip's decoder reads: the plan's header, with the height of
// the rows from the strip down, then the file from the strip's first
// interval on.
struct StripSource {
  jpeg_source_mgr pub;  // first, so that cinfo->src converts back
  int fd = -1;
  std::vector<uint8_t> header;
  bool headerGiven = false;
  int64_t offset = 0;  // of the next file byte to read
  int markerPhase = 0;
  JOCTET buffer[16 * 1024];
};

StripSource& stripSource(j_decompress_ptr cinfo) {
  return *reinterpret_cast<StripSource*>(cinfo->src);
}

int64_t consumedOffset(j_decompress_ptr cinfo) {
  const StripSource& source = stripSource(cinfo);
  return source.offset - static_cast<int64_t>(source.pub.bytes_in_buffer);
}

void initStripSource(j_decompress_ptr) {}
void termStripSource(j_decompress_ptr) {}

boolean fillStripBuffer(j_decompress_ptr cinfo) {
  StripSource& source = stripSource(cinfo);
  if (!source.headerGiven) {
    source.headerGiven = true;
    source.pub.next_input_byte = source.header.data();
    source.pub.bytes_in_buffer = source.header.size();
    return TRUE;
  }
  ssize_t got;
  do {
    got = ::pread(source.fd, source.buffer, sizeof source.buffer, source.offset);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const std::string reason = std::string("cannot read the file: ") + std::strerror(errno);
    failStrip(reinterpret_cast<j_common_ptr>(cinfo), reason.c_str());
  }
  if (got == 0) {
    // The file was whole when the plan was made; it has been cut since.
    WARNMS(cinfo, JWRN_JPEG_EOF);
  }
  source.offset += got;
  source.pub.next_input_byte = source.buffer;
  source.pub.bytes_in_buffer = static_cast<size_t>(got);
  return TRUE;
}

void skipStripData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& pub = stripSource(cinfo).pub;
  if (count <= 0) return;
  while (static_cast<size_t>(count) > pub.bytes_in_buffer) {
    count -= static_cast<long>(pub.bytes_in_buffer);
    fillStripBuffer(cinfo);
  }
  pub.next_input_byte += count;
  pub.bytes_in_buffer -= static_cast<size_t>(count);
}

// The decoder counts restart markers from 0 at the strip; the file's count
// from the top of the picture. The plan has checked every marker's number,
// so the one the decoder meets is the one it wants, shifted by the phase.
boolean acceptShiftedRestart(j_decompress_ptr cinfo, int desired) {
  const int phase = stripSource(cinfo).markerPhase;
  if (cinfo->unread_marker == JPEG_RST0 + ((desired + phase) & 7)) {
    cinfo->unread_marker = 0;
    return TRUE;
  }
  return jpeg_resync_to_restart(cinfo, desired);
}

// One thread's decoder, used for strip after strip.
struct StripDecoder {
  jpeg_decompress_struct cinfo{};
  StripErrors errors{};
  StripSource source{};
  bool created = false;
  // One row as libjpeg gives it, before it becomes the sink's.
  std::unique_ptr<uint8_t[]> decoded;
  // RGB made from CMYK before it becomes grey.
  std::unique_ptr<uint8_t[]> rgbRow;

  StripDecoder() = default;
  StripDecoder(const StripDecoder&) = delete;
  StripDecoder& operator=(const StripDecoder&) = delete;
  ~StripDecoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Everything the threads share. A slot belongs to one thread at a time:
// its state says to which, as 2 s while strip s may be decoded into it, and
// 2 s + 1 once strip s is there (or failed) to be handed on.
struct StripJob {
  static constexpr int kStopped = -1;  // a slot's state once the decoding ends early

  int fd = -1;
  const JpegStripPlan* plan = nullptr;
  const JpegStripOutput* output = nullptr;
  int greyFormula = -1;  // -1: RGB rows for the sink
  size_t rowBytes = 0;   // of a row in a slot
  int32_t slotRows = 0;
  int slots = 0;
  std::unique_ptr<uint8_t[]> slotPixels;
  std::unique_ptr<StripReport[]> reports;          // one per slot
  std::unique_ptr<std::atomic<int>[]> slotStates;  // one per slot
  std::atomic<int> nextStrip{0};                   // the next strip a thread takes
  std::atomic<int> firstFailure{INT_MAX};          // strips beyond it are not decoded
  std::atomic<bool> stopped{false};

  // Waits until the slot's state is `wanted`; false when the decoding was
  // stopped first.
  bool awaitSlot(int slot, int wanted) {
    std::atomic<int>& state = slotStates[static_cast<size_t>(slot)];
    for (int now = state.load(std::memory_order_acquire); now != wanted;
         now = state.load(std::memory_order_acquire)) {
      if (now == kStopped) return false;
      state.wait(now, std::memory_order_acquire);
    }
    return true;
  }
  void setSlot(int slot, int value) {
    std::atomic<int>& state = slotStates[static_cast<size_t>(slot)];
    state.store(value, std::memory_order_release);
    state.notify_all();
  }

  uint8_t* slotRow(int slot, int32_t row) {
    return slotPixels.get() +
           (static_cast<size_t>(slot) * static_cast<size_t>(slotRows) + static_cast<size_t>(row)) *
               rowBytes;
  }
  int strips() const { return static_cast<int>(plan->strips.size()); }
  // The picture rows strip s hands on: from its first row (behind the rows
  // the strip above makes for it) to the next strip's, or the bottom.
  int32_t firstRowGiven(int s) const {
    return s == 0 ? 0 : plan->strips[static_cast<size_t>(s)].firstRow + plan->handoverRows;
  }
  int32_t endRowGiven(int s) const {
    return s + 1 < strips() ? std::min(plan->height, firstRowGiven(s + 1)) : plan->height;
  }
};

// libjpeg's setup of one thread's decoder. Returns false (with the reason
// in report) when libjpeg failed. No object with a destructor lives in
// this frame, so the longjmp back to it skips nothing.
bool createDecoder(StripDecoder& decoder, StripReport& report) {
  decoder.cinfo.err = jpeg_std_error(&decoder.errors.pub);
  decoder.errors.pub.error_exit = onStripErrorExit;
  decoder.errors.pub.emit_message = onStripMessage;
  decoder.errors.report = &report;
  if (setjmp(decoder.errors.jump)) return false;
  jpeg_create_decompress(&decoder.cinfo);
  decoder.created = true;
  jpeg_source_mgr& source = decoder.source.pub;
  source.init_source = initStripSource;
  source.fill_input_buffer = fillStripBuffer;
  source.skip_input_data = skipStripData;
  source.resync_to_restart = acceptShiftedRestart;
  source.term_source = termStripSource;
  decoder.cinfo.src = &source;
  return true;
}

// Turns rows libjpeg gave into the sink's.
void finishRow(StripDecoder& decoder, const StripJob& job, const uint8_t* decoded, uint8_t* out) {
  const JpegStripOutput& output = *job.output;
  const auto width = static_cast<JDIMENSION>(output.info.width);
  const uint8_t* rgb = decoded;
  if (output.outColourSpace == JCS_CMYK) {
    uint8_t* target = job.greyFormula >= 0 ? decoder.rgbRow.get() : out;
    output.cmykToRgb(decoded, target, width);
    if (job.greyFormula < 0) return;
    rgb = target;
  }
  makeGreyRow(job.greyFormula, rgb, out, width);
}

// Decodes strip s into slot. Returns false (with the reason in the slot's
// report) when libjpeg failed. No object with a destructor lives in this
// frame, so the longjmp back to it skips nothing.
bool decodeStrip(StripDecoder& decoder, StripJob& job, int s, int slot) {
  const JpegStripPlan& plan = *job.plan;
  const JpegStrip& strip = plan.strips[static_cast<size_t>(s)];
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  StripErrors& errors = decoder.errors;
  errors.report = &job.reports[static_cast<size_t>(slot)];
  if (setjmp(errors.jump)) {
    jpeg_abort_decompress(&cinfo);
    return false;
  }
  const int32_t height = plan.height - strip.firstRow;
  decoder.source.header[plan.heightAt] = static_cast<uint8_t>(height >> 8);
  decoder.source.header[plan.heightAt + 1] = static_cast<uint8_t>(height & 0xFF);
  decoder.source.headerGiven = false;
  decoder.source.offset = strip.dataOffset;
  decoder.source.markerPhase = strip.markerPhase;
  decoder.source.pub.next_input_byte = nullptr;
  decoder.source.pub.bytes_in_buffer = 0;

  errors.phase = StripErrors::kHeader;
  jpeg_read_header(&cinfo, TRUE);
  cinfo.jpeg_color_space = job.output->jpegColourSpace;
  cinfo.out_color_space = job.output->outColourSpace;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.mem->max_memory_to_use = static_cast<long>(job.output->memoryBudget);
  errors.phase = StripErrors::kStart;
  errors.keepStartWarnings = s == 0;
  jpeg_start_decompress(&cinfo);
  errors.phase = StripErrors::kRows;
  errors.boundary =
      s + 1 < job.strips() ? plan.strips[static_cast<size_t>(s) + 1].dataOffset : INT64_MAX;

  // Rows of this decoder (0 at the strip's first row) up to `skip` are the
  // strip above's to give; the rest go to the slot in order.
  const auto skip = static_cast<JDIMENSION>(job.firstRowGiven(s) - strip.firstRow);
  const auto end = static_cast<JDIMENSION>(job.endRowGiven(s) - strip.firstRow);
  const bool direct = cinfo.output_components == 1 ||
                      (job.greyFormula < 0 && job.output->outColourSpace == JCS_RGB);
  // Rows that go to the slot as libjpeg gives them are read straight into
  // it, a batch at a time; the others one at a time through decoder.decoded.
  JSAMPROW rows[kMaxBatchRows];
  while (cinfo.output_scanline < end) {
    const JDIMENSION first = cinfo.output_scanline;
    JDIMENSION wanted = 1;
    rows[0] = decoder.decoded.get();
    if (direct && first >= skip) {
      wanted = std::min<JDIMENSION>(end - first, kMaxBatchRows);
      for (JDIMENSION i = 0; i < wanted; ++i) {
        rows[i] = job.slotRow(slot, static_cast<int32_t>(first + i - skip));
      }
    }
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, wanted);
    if (got == 0) failStrip(reinterpret_cast<j_common_ptr>(&cinfo), "JPEG decoder stopped early");
    if (!direct && first >= skip) {
      finishRow(decoder, job, rows[0], job.slotRow(slot, static_cast<int32_t>(first - skip)));
    }
  }
  jpeg_abort_decompress(&cinfo);
  return true;
}

// One thread: takes strip after strip until none is left or wanted.
void decodeStrips(StripDecoder& decoder, StripJob& job) {
  StripReport setupFailure;
  const bool usable = createDecoder(decoder, setupFailure);
  while (!job.stopped.load(std::memory_order_relaxed)) {
    const int s = job.nextStrip.fetch_add(1, std::memory_order_relaxed);
    if (s >= job.strips() || s > job.firstFailure.load(std::memory_order_relaxed)) return;
    const int slot = s % job.slots;
    if (!job.awaitSlot(slot, 2 * s)) return;
    StripReport& report = job.reports[static_cast<size_t>(slot)];
    report.failed = false;
    report.warnings = 0;
    bool decoded = false;
    if (usable) {
      decoded = decodeStrip(decoder, job, s, slot);
    } else {
      report = setupFailure;
    }
    if (!decoded) {
      int before = job.firstFailure.load(std::memory_order_relaxed);
      while (s < before && !job.firstFailure.compare_exchange_weak(before, s)) {
      }
    }
    job.setSlot(slot, 2 * s + 1);
  }
}

// Stops the threads and waits for them, on every way out of the decoding.
class StripThreads {
 public:
  explicit StripThreads(StripJob& job) : job_(job) {}
  StripThreads(const StripThreads&) = delete;
  StripThreads& operator=(const StripThreads&) = delete;
  ~StripThreads() {
    job_.stopped.store(true);
    for (int slot = 0; slot < job_.slots; ++slot) job_.setSlot(slot, StripJob::kStopped);
    for (std::thread& thread : threads_) thread.join();
  }

  // Starts up to count threads; returns how many started (the system may
  // refuse more, under a limit on address space or processes).
  int start(int count) {
    decoders_.reserve(static_cast<size_t>(count));
    const JpegStripOutput& output = *job_.output;
    const size_t width = static_cast<size_t>(output.info.width);
    const size_t decodedBytes = output.outColourSpace == JCS_CMYK  ? 4
                                : output.outColourSpace == JCS_RGB ? 3
                                                                   : 1;
    for (int t = 0; t < count; ++t) {
      auto decoder = std::make_unique<StripDecoder>();
      decoder->source.fd = job_.fd;
      decoder->source.header = job_.plan->header;
      decoder->decoded = std::make_unique_for_overwrite<uint8_t[]>(width * decodedBytes);
      if (output.outColourSpace == JCS_CMYK) {
        decoder->rgbRow = std::make_unique_for_overwrite<uint8_t[]>(width * 3);
      }
      decoders_.push_back(std::move(decoder));
    }
    threads_.reserve(decoders_.size());
    for (auto& decoder : decoders_) {
      StripDecoder* own = decoder.get();
      try {
        threads_.emplace_back([this, own] { decodeStrips(*own, job_); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return static_cast<int>(threads_.size());
  }

 private:
  StripJob& job_;
  // Declared before the threads, so that they outlive them.
  std::vector<std::unique_ptr<StripDecoder>> decoders_;
  std::vector<std::thread> threads_;
};

}  // namespace

bool decodeJpegStrips(int fd, const JpegStripPlan& plan, const JpegStripOutput& output, int threads,
                      RasterSink& sink, JpegWarningShower showWarning, void* warningContext) {
  StripJob job;
  job.fd = fd;
  job.plan = &plan;
  job.output = &output;
  RasterInfo info = output.info;
  if (info.format == PixelFormat::kRgb) {
    job.greyFormula = sink.greyFormula();
    if (job.greyFormula >= 0) info.format = PixelFormat::kGrey;
  }
  job.rowBytes = static_cast<size_t>(info.width) * static_cast<size_t>(bytesPerPixel(info.format));
  for (int s = 0; s < job.strips(); ++s) {
    job.slotRows = std::max(job.slotRows, job.endRowGiven(s) - job.firstRowGiven(s));
  }
  // One slot for each thread to fill and one being handed on, within the
  // budget (but for two threads at least).
  const size_t slotBytes = job.rowBytes * static_cast<size_t>(job.slotRows);
  const int affordable = std::max<int>(2, static_cast<int>(kSlotBudget / slotBytes) - 1);
  const int workers = std::max(1, std::min({threads, job.strips(), affordable}));
  job.slots = std::min(workers + 1, job.strips());
  job.slotPixels = std::make_unique_for_overwrite<uint8_t[]>(
      job.rowBytes * static_cast<size_t>(job.slotRows) * static_cast<size_t>(job.slots));
  job.reports = std::make_unique<StripReport[]>(static_cast<size_t>(job.slots));
  job.slotStates = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(job.slots));
  for (int slot = 0; slot < job.slots; ++slot) job.slotStates[static_cast<size_t>(slot)] = 2 * slot;

  StripThreads running(job);
  if (running.start(workers) == 0) return false;
  sink.begin(info);
  for (int s = 0; s < job.strips(); ++s) {
    const int slot = s % job.slots;
    job.awaitSlot(slot, 2 * s + 1);
    const StripReport& report = job.reports[static_cast<size_t>(slot)];
    for (int w = 0; w < report.warnings; ++w) showWarning(warningContext, report.warning[w]);
    if (report.failed) throw ConvertError(report.reason);
    const int32_t rows = job.endRowGiven(s) - job.firstRowGiven(s);
    for (int32_t row = 0; row < rows; ++row) sink.row(job.slotRow(slot, row));
    job.setSlot(slot, 2 * (s + job.slots));
  }
  sink.end();
  return true;
}

}  // namespace kantero::convert
