// SPDX-License-Identifier: Apache-2.0
// The JPEG reader, on libjpeg-turbo with its default decoding settings
// (accurate integer IDCT, fancy upsampling).
//
// Rows go from jpeg_read_scanlines straight to the sink, a batch of rows at a
// time, so the picture is never held whole. A picture whose restart markers
// begin rows of MCUs is decoded in strips on several threads instead
// (jpeg_strip_plan.h, jpeg_strips.h), with the same rows. libjpeg reports failures through
// error_exit, which here jumps back (setjmp/longjmp, since no C++ exception
// may cross the C library) and becomes a ConvertError; its warnings about
// damaged data decide whether picture data was lost (then the file is
// refused) or not (then they are passed on through warn()).
//
// What a file may cost is bounded (limits.h): libjpeg gets a memory budget
// (which grows with the file), so that a progressive or multi-scan picture
// whose coefficients would not fit is refused before they are allocated,
// and a watch on the scans (libjpeg's progress monitor, called before every
// piece of input it consumes) refuses a file of too many scans.
//
// The same watch catches what the arithmetic decoder does not report. That
// decoder reads zeros once its data runs into a marker, and a whole scan
// may end that way, because the encoder drops the zero bytes at its end; so
// a cut scan followed by a marker decodes without a word. What can be told
// is refused: a scan with no data at all, the data of a single-scan picture
// running into any marker but the end of the picture, and a progressive or
// multi-scan picture whose scans stop before every coefficient of every
// component is complete (which also catches Huffman-coded files cut between
// two scans).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

// After <cstdio> and <cstddef>: jpeglib.h uses FILE and size_t undeclared;
// jerror.h needs jpeglib.h before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "convert/exif.h"
#include "convert/limits.h"
#include "convert/raster.h"
#include "convert/rd_jpeg_strip_plan.h"
#include "convert/rd_jpeg_strips.h"
#include "convert/thread_count.h"

namespace kantero::convert {
namespace {

// At most this many of libjpeg's warnings are shown; a damaged file can
// raise one per restart interval.
constexpr int kMaxWarningsShown = 10;

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so that a j_common_ptr's err converts back
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warningsShown;
  // Every scanline has gone to the sink: nothing can be lost any more, so
  // whatever libjpeg finds in the rest of the file is only a warning.
  bool pictureComplete;
  // The file ended early in a single-scan picture; harmless unless the
  // decoder then runs out of data (JWRN_HIT_MARKER follows).
  bool endedEarly;
  // jpeg_read_header has returned, so the scan structure is known.
  bool headerRead;
  // The memory libjpeg may take for this file (limits.h).
  int64_t budget;
};

ErrorManager& errorManager(j_common_ptr cinfo) {
  return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

// Ends the decoding with the reason given (printf-style), from anywhere
// inside libjpeg's calls.
[[noreturn]] __attribute__((format(printf, 2, 3))) void refuse(j_common_ptr cinfo,
                                                               const char* format, ...) {
  ErrorManager& manager = errorManager(cinfo);
  va_list args;
  va_start(args, format);
  std::vsnprintf(manager.message, sizeof manager.message, format, args);
  va_end(args);
  std::longjmp(manager.jump, 1);
}

void showWarning(ErrorManager& manager, const char* text) {
  if (manager.warningsShown < kMaxWarningsShown) {
    warn(text);
  } else if (manager.warningsShown == kMaxWarningsShown) {
    warn("further JPEG warnings not shown");
  }
  ++manager.warningsShown;
}

[[noreturn]] void onErrorExit(j_common_ptr cinfo) {
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
    // The memory budget ran out: libjpeg would need a temporary file.
    refuse(cinfo,
           "decoding this JPEG would take more than %lld MB (its scans keep every coefficient of "
           "the picture)",
           static_cast<long long>(errorManager(cinfo).budget >> 20));
  }
  ErrorManager& manager = errorManager(cinfo);
  (*cinfo->err->format_message)(cinfo, manager.message);
  std::longjmp(manager.jump, 1);
}

// Called for warnings (level -1) and trace messages (level 0 and up).
void onEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  ErrorManager& manager = errorManager(cinfo);
  const int code = cinfo->err->msg_code;
  if (!manager.pictureComplete) {
    switch (code) {
      case JWRN_JPEG_EOF: {
        // libjpeg pads the missing data. In a picture of several scans the
        // later scans are gone. In a single Huffman-coded scan only a missing
        // end marker is harmless, and the decoder says so by not running dry
        // (the arithmetic decoder pads without a word, so there the early
        // end always counts).
        auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (!manager.headerRead) refuse(cinfo, "file ends before the picture data");
        if (!decompress->arith_code && !jpeg_has_multiple_scans(decompress)) {
          manager.endedEarly = true;
          return;
        }
        refuse(cinfo, "file ends inside the picture data");
      }
      case JWRN_HIT_MARKER:
        if (manager.endedEarly) refuse(cinfo, "file ends inside the picture data");
        [[fallthrough]];
      case JWRN_HUFF_BAD_CODE:
      case JWRN_ARITH_BAD_CODE:
      case JWRN_MUST_RESYNC:
        (*cinfo->err->format_message)(cinfo, manager.message);
        std::longjmp(manager.jump, 1);
      default: break;
    }
  }
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  showWarning(manager, text);
}

// ---------------------------------------------------------------------------
// The file, as libjpeg reads it

// Reads the file in large pieces. Unlike libjpeg's own stdio source it can
// also show what lies ahead (ahead()), for the scan watch below.
struct FileSource {
  jpeg_source_mgr pub;  // first, so that cinfo->src converts back
  int fd = -1;
  bool startOfFile = true;
  bool ended = false;  // the file has ended and a made-up end marker stands in
  JOCTET buffer[64 * 1024];
};

FileSource& fileSource(j_decompress_ptr cinfo) {
  return *reinterpret_cast<FileSource*>(cinfo->src);
}

// Appends to what the buffer holds, from its start: returns the bytes read,
// 0 at the end of the file.
size_t readMore(j_decompress_ptr cinfo, JOCTET* into, size_t room) {
  FileSource& source = fileSource(cinfo);
  for (;;) {
    const ssize_t got = ::read(source.fd, into, room);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) {
      refuse(reinterpret_cast<j_common_ptr>(cinfo), "cannot read the file: %s",
             std::strerror(errno));
    }
  }
}

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
  FileSource& source = fileSource(cinfo);
  size_t got = source.ended ? 0 : readMore(cinfo, source.buffer, sizeof source.buffer);
  if (got == 0) {
    if (source.startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // As libjpeg's own sources do: say so, and give the decoder an end
    // marker, so that it finishes with what it has.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source.buffer[0] = 0xFF;
    source.buffer[1] = JPEG_EOI;
    got = 2;
    source.ended = true;
  }
  source.startOfFile = false;
  source.pub.next_input_byte = source.buffer;
  source.pub.bytes_in_buffer = got;
  return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& pub = fileSource(cinfo).pub;
  if (count <= 0) return;
  while (static_cast<size_t>(count) > pub.bytes_in_buffer) {
    count -= static_cast<long>(pub.bytes_in_buffer);
    fillInputBuffer(cinfo);
  }
  pub.next_input_byte += count;
  pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

// Makes at least `wanted` bytes ahead of the decoder available in the
// buffer, unless the file ends first, and returns how many there are. Only
// for calls between libjpeg's own, when the decoder keeps nothing but
// next_input_byte and bytes_in_buffer, so that the bytes may move.
size_t ahead(j_decompress_ptr cinfo, size_t wanted) {
  FileSource& source = fileSource(cinfo);
  jpeg_source_mgr& pub = source.pub;
  if (pub.bytes_in_buffer >= wanted || source.ended) return pub.bytes_in_buffer;
  if (pub.bytes_in_buffer > 0)
    std::memmove(source.buffer, pub.next_input_byte, pub.bytes_in_buffer);
  size_t have = pub.bytes_in_buffer;
  while (have < wanted) {
    const size_t got = readMore(cinfo, source.buffer + have, sizeof source.buffer - have);
    if (got == 0) break;  // the decoder's next fill says so
    have += got;
  }
  pub.next_input_byte = source.buffer;
  pub.bytes_in_buffer = have;
  return have;
}

// ---------------------------------------------------------------------------
// The scans

struct ScanWatch {
  jpeg_progress_mgr pub;  // first, so that cinfo->progress converts back
  int scansChecked = 0;
  bool componentScanned[MAX_COMPONENTS] = {};
};

// True when the entropy-coded data of the scan that starts here is empty:
// a marker follows the scan header at once (0xFF fill bytes may stand
// before it; 0xFF 0x00 is a data byte). A restart marker there only ends
// the first restart interval, which may be one flat MCU that codes to
// nothing.
bool scanIsEmpty(j_decompress_ptr cinfo) {
  constexpr size_t kLook = 64;
  const size_t have = ahead(cinfo, kLook);
  const JOCTET* bytes = cinfo->src->next_input_byte;
  size_t i = 0;
  while (i < have && bytes[i] == 0xFF) ++i;
  if (i == 0 || i == have) return false;
  const bool restart = bytes[i] >= JPEG_RST0 && bytes[i] <= JPEG_RST0 + 7;
  return bytes[i] != 0x00 && !restart;
}

// libjpeg calls this before each piece of input it consumes, and so once
// at the start of every scan, with the scan's header read and its data
// ahead.
void watchScans(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  ScanWatch& watch = *reinterpret_cast<ScanWatch*>(cinfo->progress);
  if (cinfo->input_scan_number == watch.scansChecked) return;
  watch.scansChecked = cinfo->input_scan_number;
  if (cinfo->input_scan_number > kMaxJpegScans) {
    refuse(common, "JPEG has more than %d scans", kMaxJpegScans);
  }
  // A scan of one MCU may be empty in a sound file (a flat 8 x 8 picture
  // can code to nothing); a larger one never is.
  const uint64_t mcus = uint64_t{cinfo->MCUs_per_row} * cinfo->MCU_rows_in_scan;
  if (mcus > 1 && scanIsEmpty(cinfo)) {
    refuse(common, "scan %d of the JPEG holds no data", cinfo->input_scan_number);
  }
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    watch.componentScanned[cinfo->cur_comp_info[i]->component_index] = true;
  }
}

// For a picture of several scans, once they have all been read: every
// component was in a scan, and in a progressive picture every coefficient
// of every component got its last bit.
bool scansAreComplete(const jpeg_decompress_struct& cinfo, const ScanWatch& watch) {
  for (int c = 0; c < cinfo.num_components; ++c) {
    if (!watch.componentScanned[c]) return false;
    if (cinfo.progressive_mode && cinfo.coef_bits != nullptr) {
      for (int k = 0; k < DCTSIZE2; ++k) {
        if (cinfo.coef_bits[c][k] != 0) return false;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Decoding

// Owns the decompressor and the file; the destructor releases both, on every
// way out (return, longjmp turned into an error, an exception from the sink).
struct Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  FileSource source{};
  ScanWatch watch{};

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    // Safe on a zeroed or partly created decompressor: it frees what exists.
    jpeg_destroy_decompress(&cinfo);
    if (source.fd >= 0) ::close(source.fd);
  }
};

// Stored CMYK (Adobe's inverted values) to RGB: R = round(C*K/255) and so on.
void cmykToRgb(const JSAMPLE* cmyk, uint8_t* rgb, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const unsigned k = cmyk[3];
    rgb[0] = uint8_t((cmyk[0] * k + 127) / 255);
    rgb[1] = uint8_t((cmyk[1] * k + 127) / 255);
    rgb[2] = uint8_t((cmyk[2] * k + 127) / 255);
  }
}

int orientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    const ExifOrientation exif = parseExifOrientation(marker->data, marker->data_length);
    if (!exif.isExif) continue;
    if (exif.problem != nullptr) {
      const std::string text = std::string("orientation ignored: ") + exif.problem;
      warn(text.c_str());
    }
    return exif.orientation;
  }
  return 1;
}

// What the header says the rows are to become.
struct Output {
  RasterInfo info;
  bool cmyk = false;  // libjpeg gives stored CMYK, which becomes RGB
};

void armErrors(Decoder& decoder) {
  decoder.cinfo.err = jpeg_std_error(&decoder.errors.pub);
  decoder.errors.pub.error_exit = onErrorExit;
  decoder.errors.pub.emit_message = onEmitMessage;
}

// Reads the header and sets the decoder's output. Returns false when
// libjpeg failed or the picture is of no colour space the reader takes (the
// reason is in decoder.errors.message). No object with a destructor lives
// in this frame, so the longjmp back to it skips nothing.
bool readHeader(Decoder& decoder, Output& output) {
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  ErrorManager& errors = decoder.errors;
  armErrors(decoder);
  if (setjmp(errors.jump)) return false;

  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = static_cast<long>(errors.budget);
  jpeg_source_mgr& source = decoder.source.pub;
  source.init_source = initSource;
  source.fill_input_buffer = fillInputBuffer;
  source.skip_input_data = skipInputData;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = termSource;
  cinfo.src = &source;
  decoder.watch.pub.progress_monitor = watchScans;
  cinfo.progress = &decoder.watch.pub;
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  errors.headerRead = true;
  checkPictureSize(cinfo.image_width, cinfo.image_height);

  RasterInfo& info = output.info;
  info.width = int32_t(cinfo.image_width);
  info.height = int32_t(cinfo.image_height);
  info.orientation = orientationOf(cinfo);
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      info.format = PixelFormat::kGrey;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_RGB;
      info.format = PixelFormat::kRgb;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      info.format = PixelFormat::kRgb;
      output.cmyk = true;
      break;
    default:
      std::snprintf(errors.message, sizeof errors.message,
                    "JPEG with %d colour components of unknown meaning", cinfo.num_components);
      return false;
  }
  // The reference decodes are made with these (libjpeg's defaults).
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = TRUE;
  return true;
}

// Decodes the picture whose header readHeader has read, on this thread.
// Returns false when libjpeg failed (the reason is in
// decoder.errors.message). No object with a destructor lives in this
// frame, so the longjmp back to it skips nothing.
bool decodeWhole(Decoder& decoder, const Output& output, RasterSink& sink) {
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  ErrorManager& errors = decoder.errors;
  if (setjmp(errors.jump)) {
    if (!errors.pictureComplete) return false;
    // Trouble after the last row (a damaged marker behind the picture)
    // loses nothing.
    showWarning(errors, errors.message);
    sink.end();
    return true;
  }
  // A picture of several scans is read whole here.
  jpeg_start_decompress(&cinfo);
  const bool severalScans = jpeg_has_multiple_scans(&cinfo);
  if (severalScans && !scansAreComplete(cinfo, decoder.watch)) {
    std::snprintf(errors.message, sizeof errors.message,
                  "the JPEG's scans end before the picture is complete (picture data is missing)");
    return false;
  }

  // One iMCU row per call: the decoder hands over all rows it has made in one
  // go. The buffers belong to libjpeg's image pool, freed with the decoder.
  const JDIMENSION width = cinfo.output_width;
  int batch = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
  if (batch < cinfo.rec_outbuf_height) batch = cinfo.rec_outbuf_height;
  if (batch < 1) batch = 1;
  auto common = reinterpret_cast<j_common_ptr>(&cinfo);
  JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(
      common, JPOOL_IMAGE, width * JDIMENSION(cinfo.output_components), JDIMENSION(batch));
  JSAMPARRAY rgb =
      output.cmyk ? (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 3, 1) : nullptr;

  sink.begin(output.info);
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(batch));
    if (got == 0) {
      std::snprintf(errors.message, sizeof errors.message, "JPEG decoder stopped early");
      return false;
    }
    for (JDIMENSION i = 0; i < got; ++i) {
      if (output.cmyk) {
        cmykToRgb(rows[i], rgb[0], width);
        sink.row(rgb[0]);
      } else {
        sink.row(rows[i]);
      }
    }
  }
  // The data of a single arithmetic-coded scan that ran into a marker
  // before its end is whole only when that marker ends the picture.
  if (cinfo.arith_code && !severalScans && cinfo.unread_marker != 0 &&
      cinfo.unread_marker != JPEG_EOI) {
    std::snprintf(errors.message, sizeof errors.message,
                  "the picture data runs into a marker (0xFF%02X) before its end",
                  unsigned(cinfo.unread_marker));
    return false;
  }
  errors.pictureComplete = true;
  if (errors.endedEarly) showWarning(errors, "file ends without the JPEG end marker");
  jpeg_finish_decompress(&cinfo);
  sink.end();
  return true;
}

// The rows of MCUs of a strip (32 picture rows, or 64 where chroma is
// subsampled vertically): small enough that the strips all threads hold
// stay within a megabyte or two, large enough that setting up a decoder for
// each strip, and decoding the row of MCUs below it where its last rows
// need that row's chroma, cost little beside the strip itself.
constexpr int32_t kStripMcuRows = 4;

void showStripWarning(void* context, const char* text) {
  showWarning(*static_cast<ErrorManager*>(context), text);
}

// Decodes in strips on several threads when the file and the system allow
// it (see jpeg_strips.h); returns false, having done nothing, when they do
// not.
bool decodeInStrips(Decoder& decoder, const Output& output, RasterSink& sink) {
  const int threads = decodingThreads();
  if (threads < 2) return false;
  const std::optional<JpegStripPlan> plan =
      planJpegStrips(decoder.source.fd, decoder.cinfo, kStripMcuRows);
  if (!plan) return false;
  JpegStripOutput strips;
  strips.info = output.info;
  strips.jpegColourSpace = decoder.cinfo.jpeg_color_space;
  strips.outColourSpace = decoder.cinfo.out_color_space;
  strips.cmykToRgb = cmykToRgb;
  strips.memoryBudget = decoder.errors.budget;
  return decodeJpegStrips(decoder.source.fd, *plan, strips, threads, sink, showStripWarning,
                          &decoder.errors);
}

}  // namespace

void readJpeg(const char* path, RasterSink& sink) {
  Decoder decoder;
  do {
    decoder.source.fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (decoder.source.fd < 0 && errno == EINTR);
  if (decoder.source.fd < 0) {
    throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
  }
  struct stat status {};
  const int64_t fileBytes = ::fstat(decoder.source.fd, &status) == 0 ? status.st_size : 0;
  decoder.errors.budget = decoderBudget(fileBytes);
  Output output;
  if (!readHeader(decoder, output)) throw ConvertError(decoder.errors.message);
  if (decodeInStrips(decoder, output, sink)) return;
  if (!decodeWhole(decoder, output, sink)) throw ConvertError(decoder.errors.message);
}

}  // namespace kantero::convert
