// SPDX-License-Identifier: Apache-2.0
// The WebP reader, on libwebp: lossy and lossless pictures, alpha over white
// paper, the EXIF orientation, and the first frame of an animation.
//
// The file is read whole (WebP pictures are small next to their pixels) and
// taken apart by libwebp's demuxer. The picture is the canvas: the first
// frame placed at its offset, what it leaves uncovered and its transparent
// pixels white, as for the first image of a GIF. An animation says in a
// warning how many of its frames are left out.
//
// libwebp decodes into one buffer for the whole frame. That buffer is
// mapped here and the frame is fed to the incremental decoder a piece at a
// time; the rows finished after each piece go to the sink at once and
// their memory is given back to the system, so a small file that unpacks to
// a huge picture never holds much of it. Each piece is about the compressed
// size of sixteen rows, the decoder's own unit of work, so that the
// lossless decoder, which starts a cut-off unit again when more data comes,
// repeats little.
#include "convert/rd_webp.h"

#include <sys/mman.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "convert/exif.h"
#include "convert/over_white.h"
#include "convert/raster.h"
#include "convert/stdio_picture.h"

namespace kantero::convert {
namespace {

constexpr char kEndedInsidePicture[] = "file ends inside the picture data";

// Bounds of one piece fed to the decoder.
constexpr size_t kSmallestPiece = 4096;
constexpr size_t kLargestPiece = size_t{1} << 20;

// The most bands a frame is decoded in: each decodes the picture from its
// top to the band's bottom, so n bands cost about (n + 1) / 2 whole
// decodings.
constexpr uint64_t kMaxWebpBands = 4;

// What the program itself takes besides the decoder's memory, kept out of
// the budget of a frame's rows.
constexpr int64_t kProgramBytes = int64_t{16} << 20;

// Rows decoded above and below a band of a lossy frame and dropped: the
// decoder makes a band's first and last rows as a picture's first and last
// (their colour is upsampled from one row of chroma instead of two), so the
// band reaches two rows further each way and the rows that differ are not
// used.
constexpr int kLossyBandOverlap = 2;

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct DecoderDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// An anonymous mapping that the decoder writes the frame into. It asks for
// transparent huge pages, which spare the system most of its page faults
// (a quarter of the time of a photograph otherwise), and gives memory back
// in whole huge pages.
class FrameMemory {
 public:
  explicit FrameMemory(size_t bytes) : bytes_(bytes) {
    mapped_ = bytes_ + kHugePage;
    void* at = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw ConvertError("not enough memory to decode this WebP picture");
    mapping_ = static_cast<uint8_t*>(at);
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapping_);
    base_ = mapping_ + ((kHugePage - start % kHugePage) % kHugePage);
    madvise(base_, bytes_, MADV_HUGEPAGE);  // only a hint; fine when refused
  }
  ~FrameMemory() { munmap(mapping_, mapped_); }
  FrameMemory(const FrameMemory&) = delete;
  FrameMemory& operator=(const FrameMemory&) = delete;

  uint8_t* base() const { return base_; }
  size_t size() const { return bytes_; }
  // Gives the whole huge pages below offset back to the system; they read
  // as zero afterwards.
  void releaseBelow(size_t offset) {
    const size_t end = offset / kHugePage * kHugePage;
    if (end <= released_) return;
    madvise(base_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  static constexpr size_t kHugePage = size_t{2} << 20;

  uint8_t* mapping_ = nullptr;
  size_t mapped_ = 0;
  uint8_t* base_ = nullptr;
  size_t bytes_;
  size_t released_ = 0;
};

std::string reasonFor(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory to decode this WebP picture";
    case VP8_STATUS_BITSTREAM_ERROR: return "WebP picture data is corrupt";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP picture uses a feature libwebp cannot decode";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA: return kEndedInsidePicture;
    default:
      return "WebP picture cannot be decoded (libwebp status " + std::to_string(status) + ")";
  }
}

// The orientation of the EXIF chunk, 1 without one.
int orientationOf(WebPDemuxer* demux) {
  if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0) return 1;
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) return 1;
  const int orientation = orientationOfExifBlock(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

// Where the first frame lies on the canvas, and its data.
struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Hands the canvas to the sink row by row while the frame is decoded.
class CanvasWriter {
 public:
  CanvasWriter(const RasterInfo& canvas, const Frame& frame, bool alpha, RasterSink& sink)
      : canvas_(canvas),
        frame_(frame),
        alpha_(alpha),
        sink_(sink),
        line_(size_t(canvas.width) * 3, 255) {}

  // Rows of the canvas up to (not including) the frame's first row.
  void giveRowsAbove() {
    while (next_ < frame_.y) giveWhite();
  }
  // The frame's next count rows, the first at first in the decoder's
  // buffer.
  void giveFrameRows(const uint8_t* first, size_t stride, int count) {
    uint8_t* inside = line_.data() + size_t(frame_.x) * 3;
    for (int row = 0; row < count; ++row) {
      const uint8_t* pixels = first + size_t(row) * stride;
      if (alpha_) {
        rgbaOverWhite(pixels, inside, size_t(frame_.width), false);
      } else {
        std::memcpy(inside, pixels, size_t(frame_.width) * 3);
      }
      sink_.row(line_.data());
      ++next_;
    }
  }
  void giveRowsBelow() {
    std::fill(line_.begin(), line_.end(), uint8_t{255});
    while (next_ < canvas_.height) giveWhite();
  }

 private:
  void giveWhite() {
    sink_.row(line_.data());
    ++next_;
  }

  const RasterInfo& canvas_;
  const Frame& frame_;
  bool alpha_;
  RasterSink& sink_;
  std::vector<uint8_t> line_;
  int next_ = 0;
};

// The frame fed to the incremental decoder piece by piece, its rows handed
// on as they are finished and their memory given back.
void decodeProgressively(const Frame& frame, bool alpha, size_t stride, CanvasWriter& writer) {
  FrameMemory memory(stride * size_t(frame.height));
  WebPDecBuffer output;
  WebPInitDecBuffer(&output);
  output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  output.is_external_memory = 1;
  output.u.RGBA.rgba = memory.base();
  output.u.RGBA.stride = int(stride);
  output.u.RGBA.size = memory.size();
  std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPINewDecoder(&output));
  if (decoder == nullptr) throw ConvertError("not enough memory to decode this WebP picture");

  const size_t piece =
      std::clamp(frame.size * 16 / size_t(frame.height), kSmallestPiece, kLargestPiece);
  size_t fed = 0;
  int done = 0;
  for (;;) {
    fed = std::min(frame.size, fed + piece);
    const VP8StatusCode status = WebPIUpdate(decoder.get(), frame.data, fed);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) {
      throw ConvertError(reasonFor(status));
    }
    int lastRow = 0;
    if (WebPIDecGetRGB(decoder.get(), &lastRow, nullptr, nullptr, nullptr) != nullptr &&
        lastRow > done) {
      const int upTo = std::min(lastRow, frame.height);
      writer.giveFrameRows(memory.base() + size_t(done) * stride, stride, upTo - done);
      done = upTo;
      memory.releaseBelow(size_t(done) * stride);
    }
    if (status == VP8_STATUS_OK) break;
    if (fed == frame.size) throw ConvertError(kEndedInsidePicture);
  }
  if (done != frame.height) throw ConvertError("WebP decoder stopped before the last row");
}

// The frame decoded a band of bandRows rows at a time, each band a cropped
// decoding of the whole frame data.
void decodeInBands(const Frame& frame, bool alpha, bool lossy, size_t stride, int bandRows,
                   CanvasWriter& writer) {
  const int overlap = lossy ? kLossyBandOverlap : 0;
  FrameMemory memory(stride * size_t(bandRows + 2 * overlap));
  for (int top = 0; top < frame.height; top += bandRows) {
    const int rows = std::min(bandRows, frame.height - top);
    const int above = std::min(overlap, top);
    const int below = std::min(overlap, frame.height - top - rows);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw ConvertError("cannot start the WebP decoder");
    config.options.use_cropping = 1;
    config.options.crop_left = 0;
    config.options.crop_top = top - above;
    config.options.crop_width = frame.width;
    config.options.crop_height = above + rows + below;
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = memory.base();
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = memory.size();
    const VP8StatusCode status = WebPDecode(frame.data, frame.size, &config);
    if (status != VP8_STATUS_OK) throw ConvertError(reasonFor(status));
    writer.giveFrameRows(memory.base() + size_t(above) * stride, stride, rows);
  }
}

[[noreturn]] void refuseMemory(const Frame& frame, const char* what, uint64_t bytes,
                               int64_t budget) {
  char text[240];
  std::snprintf(text, sizeof text,
                "WebP picture of %d x %d pixels needs about %llu MB %s, more than the %lld MB a "
                "converter may use for a file of this size",
                frame.width, frame.height, static_cast<unsigned long long>(bytes >> 20), what,
                static_cast<long long>(budget >> 20));
  throw ConvertError(text);
}

void decodeFrame(const RasterInfo& canvas, const Frame& frame, int64_t budget, RasterSink& sink) {
  WebPBitstreamFeatures features;
  const VP8StatusCode headerStatus = WebPGetFeatures(frame.data, frame.size, &features);
  if (headerStatus != VP8_STATUS_OK) throw ConvertError(reasonFor(headerStatus));
  if (features.width != frame.width || features.height != frame.height) {
    throw ConvertError("WebP frame is not the size its header gives");
  }
  const bool alpha = features.has_alpha != 0;
  const bool lossy = features.format != 2;
  const size_t stride = size_t(frame.width) * (alpha ? 4 : 3);
  const uint64_t frameBytes = uint64_t{stride} * uint64_t(frame.height);
  // libwebp's own memory: a lossless frame is decoded into a copy of the
  // whole picture, four bytes a pixel (its pixels may refer back to any row
  // before); a lossy frame's alpha plane is made whole, and so is the
  // lossless picture it is coded as.
  const uint64_t pixels = uint64_t(frame.width) * uint64_t(frame.height);
  const uint64_t internal = !lossy ? 4 * pixels : alpha ? 2 * pixels : 0;
  if (internal > uint64_t(budget)) {
    refuseMemory(frame, "for libwebp's own copy of it", internal, budget);
  }
  // The rows' buffer gets what is left, less room for the program itself.
  const uint64_t left = uint64_t(budget) - internal;
  const uint64_t room = left > uint64_t(kProgramBytes) ? left - kProgramBytes : 0;
  int bandRows = frame.height;
  if (frameBytes > room) {
    const uint64_t rows = std::max<uint64_t>(2, room / stride) & ~uint64_t{1};
    if ((uint64_t(frame.height) + rows - 1) / rows > kMaxWebpBands) {
      refuseMemory(frame, "to decode (libwebp decodes so flat a picture whole at once)", frameBytes,
                   budget);
    }
    bandRows = int(rows);
  }
  // The sink may refuse the picture before the frame's memory is mapped.
  sink.begin(canvas);
  CanvasWriter writer(canvas, frame, alpha, sink);
  writer.giveRowsAbove();
  if (bandRows >= frame.height) {
    decodeProgressively(frame, alpha, stride, writer);
  } else {
    decodeInBands(frame, alpha, lossy, stride, bandRows, writer);
  }
  writer.giveRowsBelow();
  sink.end();
}

// A chunk of the file's top level: where its body starts and the size it
// claims, which may run past the end of a cut file.
struct TopChunk {
  uint64_t body = 0;
  uint64_t size = 0;
};

// The first top-level chunk of that name, if the file has one.
std::optional<TopChunk> findTopChunk(const std::vector<uint8_t>& bytes, const char* name) {
  uint64_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint64_t size = readLittle32(bytes.data() + at + 4);
    if (std::memcmp(bytes.data() + at, name, 4) == 0) return TopChunk{at + 8, size};
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// What the demuxer lets pass: EXIF data the header announces and the file
// lacks, and a first animation frame of another size than its ANMF header.
void checkAgainstHeader(const std::vector<uint8_t>& bytes, WebPDemuxer* demux, WebPDemuxState state,
                        const Frame& frame) {
  const uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
  WebPChunkIterator chunk;
  if ((flags & EXIF_FLAG) != 0 && !WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    const std::optional<TopChunk> exif = findTopChunk(bytes, "EXIF");
    if (exif && exif->body + exif->size > bytes.size()) {
      throw ConvertError("file ends inside its EXIF chunk, which holds the picture's orientation");
    }
    if (state != WEBP_DEMUX_DONE) {
      throw ConvertError("file ends before its EXIF chunk, which holds the picture's orientation");
    }
    throw ConvertError(
        "WebP file is damaged: its header announces EXIF data (the picture's orientation), but "
        "it holds no EXIF chunk");
  }
  if ((flags & EXIF_FLAG) != 0) WebPDemuxReleaseChunkIterator(&chunk);
  if ((flags & ANIMATION_FLAG) == 0) return;
  const std::optional<TopChunk> anmf = findTopChunk(bytes, "ANMF");
  if (!anmf || anmf->body + 12 > bytes.size()) return;
  auto size24 = [&](uint64_t at) {
    return int(bytes[at]) | int(bytes[at + 1]) << 8 | int(bytes[at + 2]) << 16;
  };
  const int width = size24(anmf->body + 6) + 1, height = size24(anmf->body + 9) + 1;
  if (width == frame.width && height == frame.height) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "WebP file is damaged: its first frame is %d x %d pixels, its frame header (ANMF) "
                "gives %d x %d",
                frame.width, frame.height, width, height);
  throw ConvertError(text);
}

}  // namespace

void readWebp(const char* path, RasterSink& sink) { readWebpWithBudget(path, sink, -1); }

void readWebpWithBudget(const char* path, RasterSink& sink, int64_t budget) {
  std::vector<uint8_t> bytes;
  {
    StdioPicture file = openStdioPicture(path);
    bytes = readRest(file.get());
  }
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
    throw ConvertError("not a WebP file");
  }
  if (budget < 0) budget = decoderBudget(int64_t(bytes.size()));
  const uint64_t riffEnd = uint64_t{8} + readLittle32(bytes.data() + 4);
  // The canvas of an extended file, checked before the demuxer sees it, so
  // that an absurd size is refused as such.
  if (bytes.size() >= 30 && std::memcmp(bytes.data() + 12, "VP8X", 4) == 0) {
    auto size24 = [&](size_t at) {
      return int64_t{bytes[at]} | int64_t{bytes[at + 1]} << 8 | int64_t{bytes[at + 2]} << 16;
    };
    checkPictureSize(size24(24) + 1, size24(27) + 1);
  }
  WebPData data{bytes.data(), bytes.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
  if (demux == nullptr || state == WEBP_DEMUX_PARSE_ERROR) {
    throw ConvertError("WebP file structure is damaged");
  }
  if (state == WEBP_DEMUX_PARSING_HEADER) throw ConvertError("file ends inside the WebP header");

  RasterInfo canvas;
  const uint32_t canvasWidth = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const uint32_t canvasHeight = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  checkPictureSize(canvasWidth, canvasHeight);
  canvas.width = int32_t(canvasWidth);
  canvas.height = int32_t(canvasHeight);
  canvas.format = PixelFormat::kRgb;
  canvas.orientation = orientationOf(demux.get());

  WebPIterator iterator;
  if (!WebPDemuxGetFrame(demux.get(), 1, &iterator)) {
    throw ConvertError(state == WEBP_DEMUX_DONE ? "WebP file holds no picture"
                                                : kEndedInsidePicture);
  }
  Frame frame{iterator.x_offset, iterator.y_offset,       iterator.width,
              iterator.height,   iterator.fragment.bytes, iterator.fragment.size};
  const bool complete = iterator.complete != 0;
  WebPDemuxReleaseIterator(&iterator);
  if (frame.width < 1 || frame.height < 1 || frame.x < 0 || frame.y < 0 ||
      frame.x + int64_t{frame.width} > canvas.width ||
      frame.y + int64_t{frame.height} > canvas.height) {
    throw ConvertError("WebP frame lies outside the picture");
  }
  // A frame cut short may still decode, from the bytes the decoder reads
  // as zeros past the end: it is refused all the same.
  if (!complete) throw ConvertError(kEndedInsidePicture);
  checkAgainstHeader(bytes, demux.get(), state, frame);

  const uint32_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
  if ((WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0 && frames > 1) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "animated WebP: its first frame is converted, %u later frame%s left out",
                  unsigned(frames - 1), frames == 2 ? " is" : "s are");
    warn(text);
  }
  if (state != WEBP_DEMUX_DONE && riffEnd > bytes.size()) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "file ends %llu bytes before the end its RIFF header gives; its first frame is "
                  "whole, what followed it is lost",
                  static_cast<unsigned long long>(riffEnd - bytes.size()));
    warn(text);
  }
  if (state == WEBP_DEMUX_DONE && riffEnd < bytes.size()) {
    char text[128];
    std::snprintf(text, sizeof text, "%llu bytes after the end of the WebP data ignored",
                  static_cast<unsigned long long>(bytes.size() - riffEnd));
    warn(text);
  }
  decodeFrame(canvas, frame, budget, sink);
}

}  // namespace kantero::convert
