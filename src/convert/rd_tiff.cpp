// SPDX-License-Identifier: Apache-2.0
// The TIFF reader, on libtiff: the first image file directory only.
//
// Two ways through the pixels. The common simple layouts (8-bit grey,
// palette of 1 to 8 bits, 8-bit RGB with interleaved samples, 8- or 16-bit
// grey with alpha) are read row by row (TIFFReadScanline for strips, one row
// of tiles at a time for tiles) and handed on as grey, palette indices or
// RGB. Everything else (other bit depths, RGB with alpha, CMYK, YCbCr,
// CIE L*a*b*, separate planes, old-style JPEG) goes through libtiff's RGBA
// interface a band of rows at a time. Alpha is composited over white. Both
// ways give the same pixels as the RGBA interface does for the whole picture
// (except for 16-bit grey with alpha, whose alpha the interface drops), in
// the stored orientation: the orientation tag is only reported, never
// applied.
//
// libtiff's messages arrive through handlers of this handle: an error makes
// the failing call a ConvertError with libtiff's reason; a warning while the
// directory is read (an unknown tag) goes to warn(); a warning while pixels
// are decoded means damaged data (a short fax line, a cut JPEG strip) and
// refuses the file, except for the few that are known to lose nothing.
//
// What a file may cost is bounded (limits.h): libtiff may take no single
// buffer larger than the file's decoder budget, and the reader checks what
// it and the RGBA interface hold together against the same budget before
// any of it is taken. They are sized by the picture, not by what the file
// claims for its strips and tiles: only the rows of a tile that the picture
// covers are decoded.
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "convert/limits.h"
#include "convert/raster.h"
#include "convert/rd_tiff_stored.h"

namespace kantero::convert {
namespace {

// Decoder warnings that report an oddity of the file, not lost pixels.
constexpr const char* kHarmlessDecodeWarnings[] = {
    "not terminated with EOI code",    // LZW strip without its end code
    "Old-style LZW codes",             // an early LZW variant, fully read
    "Assuming 8-bit colormap",         // palette given in 8-bit values
    "extraneous bytes before marker",  // JPEG strip with surplus bytes
};

bool isHarmlessDecodeWarning(const std::string& text) {
  for (const char* known : kHarmlessDecodeWarnings) {
    if (text.find(known) != std::string::npos) return true;
  }
  return false;
}

// libtiff's message, after the module that gave it; a module that is only
// the file's name is left out, since the error line names the file.
std::string formatMessage(const char* module, const char* path, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  const bool named = module != nullptr && *module != '\0' && std::strcmp(module, path) != 0;
  std::string message = named ? std::string(module) + ": " + text : std::string(text);
  // A codec's message can end where the compression library's own reason
  // should stand ("ZIPDecode: ZLib error: " when zlib gave none); what
  // such a codec met is compressed data that ends early or is damaged.
  const size_t last = message.find_last_not_of(' ');
  if (last != std::string::npos && message[last] == ':') {
    message.resize(last + 1);
    message += " the compressed data is cut short or damaged";
  }
  return message;
}

// What libtiff has said since the last check.
struct Diagnostics {
  std::string path;  // the file's name, which libtiff gives as a module
  bool decoding = false;
  std::vector<std::string> errors;
  std::string lostData;  // the first warning while decoding that loses data
};

// The handlers run inside libtiff: nothing may propagate out of them.
int onError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  try {
    auto& diagnostics = *static_cast<Diagnostics*>(user);
    diagnostics.errors.push_back(formatMessage(module, diagnostics.path.c_str(), format, args));
  } catch (...) {
  }
  return 1;  // handled: libtiff's own handlers stay silent
}

int onWarning(TIFF*, void* user, const char* module, const char* format, va_list args) {
  try {
    auto& diagnostics = *static_cast<Diagnostics*>(user);
    const std::string text = formatMessage(module, diagnostics.path.c_str(), format, args);
    if (diagnostics.decoding && !isHarmlessDecodeWarning(text)) {
      if (diagnostics.lostData.empty()) diagnostics.lostData = text;
    } else {
      warn(text.c_str());
    }
  } catch (...) {
  }
  return 1;
}

// One open TIFF file with its own message handlers.
class TiffFile {
 public:
  explicit TiffFile(const char* path) {
    diagnostics_->path = path;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
      ::close(fd);
      throw ConvertError("out of memory");
    }
    struct stat status {};
    budget_ = decoderBudget(::fstat(fd, &status) == 0 ? status.st_size : 0);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(budget_));
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, diagnostics_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, diagnostics_.get());
    tif_ = TIFFFdOpenExt(fd, path, "r", options);
    TIFFOpenOptionsFree(options);
    if (tif_ == nullptr) {
      ::close(fd);  // libtiff leaves the descriptor open when it fails
      fail("not a readable TIFF file");
    }
    // The directory was read; what libtiff complained about without failing
    // (a bad value it ignored) loses no pixels.
    for (const std::string& text : diagnostics_->errors) warn(text.c_str());
    diagnostics_->errors.clear();
  }
  ~TiffFile() {
    if (tif_ != nullptr) TIFFClose(tif_);
  }
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  TIFF* get() const { return tif_; }
  int descriptor() const { return TIFFFileno(tif_); }
  // What the decoder may hold for this file at once (limits.h).
  int64_t budget() const { return budget_; }

  // How many pages (directories) the file holds. What libtiff says about a
  // damaged chain of directories behind the first only concerns pages that
  // are not converted, so it is a warning.
  uint32_t countPages() const {
    const uint32_t pages = TIFFNumberOfDirectories(tif_);
    for (const std::string& text : diagnostics_->errors) warn(text.c_str());
    diagnostics_->errors.clear();
    return pages;
  }

  // From here on, warnings mean damaged picture data.
  void startDecoding() { diagnostics_->decoding = true; }

  // Throws unless the last libtiff call succeeded (ok) and reported no error
  // or lost data while decoding.
  void check(bool ok, const char* otherwise) const {
    if (ok && diagnostics_->errors.empty() && diagnostics_->lostData.empty()) return;
    fail(otherwise);
  }

 private:
  [[noreturn]] void fail(const char* otherwise) const {
    if (!diagnostics_->lostData.empty()) throw ConvertError(diagnostics_->lostData);
    if (!diagnostics_->errors.empty()) throw ConvertError(diagnostics_->errors.front());
    throw ConvertError(otherwise);
  }

  // On the heap, so that its address (given to libtiff) never changes.
  std::unique_ptr<Diagnostics> diagnostics_ = std::make_unique<Diagnostics>();
  TIFF* tif_ = nullptr;
  int64_t budget_ = kMaxDecoderBytes;
};

// The layouts read row by row.
enum class Layout { kGrey8, kGreyAlpha, kPalette, kRgb8, kOther };

struct Directory {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  uint16_t photometric = 0;
  bool hasPhotometric = false;
  uint16_t bitsPerSample = 1;
  uint16_t samplesPerPixel = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  uint16_t extraSamples = 0;
  uint16_t firstExtraSample = EXTRASAMPLE_UNSPECIFIED;
};

Directory readDirectory(TIFF* tif) {
  Directory d;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &d.orientation);
  if (d.orientation < ORIENTATION_TOPLEFT || d.orientation > ORIENTATION_LEFTBOT) {
    d.orientation = ORIENTATION_TOPLEFT;
  }
  d.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric) == 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samplesPerPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &d.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &d.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &d.sampleFormat);
  uint16_t* types = nullptr;
  if (TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &d.extraSamples, &types) == 1 &&
      d.extraSamples > 0 && types != nullptr) {
    d.firstExtraSample = types[0];
  }
  return d;
}

Layout layoutOf(const Directory& d) {
  if (!d.hasPhotometric || d.sampleFormat != SAMPLEFORMAT_UINT) return Layout::kOther;
  if (d.compression == COMPRESSION_OJPEG) return Layout::kOther;
  const uint16_t p = d.photometric;
  const uint16_t bits = d.bitsPerSample;
  const bool grey = p == PHOTOMETRIC_MINISBLACK || p == PHOTOMETRIC_MINISWHITE;
  if (d.samplesPerPixel == 1) {
    if (p == PHOTOMETRIC_PALETTE) {
      return (bits == 1 || bits == 2 || bits == 4 || bits == 8) ? Layout::kPalette : Layout::kOther;
    }
    return grey && bits == 8 ? Layout::kGrey8 : Layout::kOther;
  }
  if (d.planar != PLANARCONFIG_CONTIG) return Layout::kOther;
  if (grey && d.samplesPerPixel == 2 && d.extraSamples == 1 && (bits == 8 || bits == 16) &&
      (d.firstExtraSample == EXTRASAMPLE_ASSOCALPHA ||
       d.firstExtraSample == EXTRASAMPLE_UNASSALPHA)) {
    return Layout::kGreyAlpha;
  }
  if (p == PHOTOMETRIC_RGB && d.samplesPerPixel == 3 && bits == 8) return Layout::kRgb8;
  return Layout::kOther;
}

// The palette as the RGBA interface shows it: 16-bit entries keep their high
// byte, unless no entry reaches 256, in which case the file wrote 8-bit
// values and they are taken as they are.
void readPalette(TiffFile& file, uint16_t bitsPerSample, RasterInfo& info) {
  uint16_t* red = nullptr;
  uint16_t* green = nullptr;
  uint16_t* blue = nullptr;
  file.check(TIFFGetField(file.get(), TIFFTAG_COLORMAP, &red, &green, &blue) == 1,
             "palette picture without a colour map");
  const int entries = 1 << bitsPerSample;
  bool sixteenBit = false;
  for (int i = 0; i < entries; ++i) {
    if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) sixteenBit = true;
  }
  if (!sixteenBit) warn("palette holds 8-bit values; taken as such");
  const int shift = sixteenBit ? 8 : 0;
  for (int i = 0; i < entries; ++i) {
    info.palette[3 * i] = uint8_t(red[i] >> shift);
    info.palette[3 * i + 1] = uint8_t(green[i] >> shift);
    info.palette[3 * i + 2] = uint8_t(blue[i] >> shift);
  }
}

// Paper is white. Straight (unassociated) alpha: the colour weighted by its
// alpha over white, rounded. Associated alpha: the colour is already
// weighted, and white fills the rest.
inline uint8_t straightOverWhite(unsigned value, unsigned alpha) {
  return uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}
inline uint8_t weightedOverWhite(unsigned value, unsigned alpha) {
  return uint8_t(std::min(255u, value + 255 - alpha));
}

// Turns the samples of count pixels, as decoded from the file, into
// count pixels of the raster's format.
class PixelConverter {
 public:
  PixelConverter(const Directory& d, Layout layout)
      : layout_(layout),
        bits_(d.bitsPerSample),
        minIsWhite_(d.photometric == PHOTOMETRIC_MINISWHITE),
        associated_(d.firstExtraSample == EXTRASAMPLE_ASSOCALPHA) {}

  void convert(const uint8_t* in, uint32_t count, uint8_t* out) const {
    switch (layout_) {
      case Layout::kPalette: unpackIndices(in, count, out); break;
      case Layout::kGrey8:
        if (minIsWhite_) {
          for (uint32_t x = 0; x < count; ++x) out[x] = uint8_t(255 - in[x]);
        } else {
          std::memcpy(out, in, count);
        }
        break;
      case Layout::kRgb8: std::memcpy(out, in, size_t{count} * 3); break;
      case Layout::kGreyAlpha: greyAlpha(in, count, out); break;
      case Layout::kOther: break;
    }
  }

 private:
  // 1, 2, 4 or 8 bits per index, the first in the most significant bits.
  void unpackIndices(const uint8_t* packed, uint32_t count, uint8_t* out) const {
    if (bits_ == 8) {
      std::memcpy(out, packed, count);
      return;
    }
    const unsigned mask = (1u << bits_) - 1;
    const int perByte = 8 / bits_;
    for (uint32_t i = 0; i < count; ++i) {
      const int shift = 8 - bits_ * (int(i % perByte) + 1);
      out[i] = uint8_t((packed[i / perByte] >> shift) & mask);
    }
  }

  // Grey and alpha, 8 or 16 bits each (16-bit samples, already in the
  // machine's byte order, keep their high byte).
  void greyAlpha(const uint8_t* in, uint32_t count, uint8_t* out) const {
    for (uint32_t x = 0; x < count; ++x) {
      unsigned grey;
      unsigned alpha;
      if (bits_ == 16) {
        uint16_t samples[2];
        std::memcpy(samples, in + 4 * size_t{x}, sizeof samples);
        grey = samples[0] >> 8;
        alpha = samples[1] >> 8;
      } else {
        grey = in[2 * size_t{x}];
        alpha = in[2 * size_t{x} + 1];
      }
      if (minIsWhite_) grey = 255 - grey;
      out[x] = associated_ ? weightedOverWhite(grey, alpha) : straightOverWhite(grey, alpha);
    }
  }

  Layout layout_;
  int bits_;
  bool minIsWhite_;
  bool associated_;
};

// rows x rowBytes, or more than any bound when that does not fit 64 bits.
uint64_t bytesOf(uint64_t rows, uint64_t rowBytes) {
  if (rowBytes != 0 && rows > UINT64_MAX / rowBytes) return UINT64_MAX;
  return rows * rowBytes;
}

// Refuses what the decoder would hold at once, the buffers given together,
// when it is more than the file's budget (limits.h), before any of it is
// taken.
void checkDecoderBytes(const TiffFile& file, std::initializer_list<uint64_t> buffers,
                       const char* what) {
  uint64_t total = 0;
  for (uint64_t bytes : buffers) total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
  if (total > uint64_t(file.budget())) {
    throw ConvertError(std::string(what) + " would take more than " +
                       std::to_string(file.budget() >> 20) + " MB to decode");
  }
}

// Row-by-row reading of the simple layouts.
void readRows(TiffFile& file, const Directory& d, Layout layout, RasterInfo& info,
              RasterSink& sink) {
  TIFF* tif = file.get();
  const PixelConverter converter(d, layout);

  if (!TIFFIsTiled(tif)) {
    const uint64_t scanline = TIFFScanlineSize64(tif);
    file.check(scanline > 0, "TIFF rows have no size");
    std::vector<uint8_t> samples(scanline);
    std::vector<uint8_t> row(size_t{d.width} * bytesPerPixel(info.format));
    sink.begin(info);
    file.startDecoding();
    for (uint32_t y = 0; y < d.height; ++y) {
      file.check(TIFFReadScanline(tif, samples.data(), y, 0) == 1, "cannot read a TIFF row");
      converter.convert(samples.data(), d.width, row.data());
      sink.row(row.data());
    }
    sink.end();
    return;
  }

  uint32_t tileWidth = 0;
  uint32_t tileLength = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  const uint64_t tileRowSize = TIFFTileRowSize64(tif);
  file.check(tileWidth > 0 && tileLength > 0 && tileRowSize > 0, "TIFF tiles have no size");
  const uint32_t tilesAcross = uint32_t((uint64_t{d.width} + tileWidth - 1) / tileWidth);
  const size_t outPixel = size_t(bytesPerPixel(info.format));
  // A band of as many picture rows as a tile holds, or the picture has. One
  // tile at a time is decoded, and of it only the rows the picture covers.
  const uint32_t bandRows = std::min(tileLength, d.height);
  checkDecoderBytes(
      file, {bytesOf(bandRows, tileRowSize), bytesOf(bandRows, uint64_t{d.width} * outPixel)},
      "one row of TIFF tiles");
  std::vector<uint8_t> tile(size_t(tileRowSize) * bandRows);
  std::vector<uint8_t> band(size_t{d.width} * outPixel * bandRows);
  const size_t bandRowBytes = size_t{d.width} * outPixel;
  sink.begin(info);
  file.startDecoding();
  for (uint32_t top = 0; top < d.height; top += tileLength) {
    const uint32_t rows = std::min(tileLength, d.height - top);
    const tmsize_t wanted = tmsize_t(tileRowSize * rows);
    for (uint32_t t = 0; t < tilesAcross; ++t) {
      const uint32_t left = t * tileWidth;
      const tmsize_t got =
          TIFFReadEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, 0), tile.data(), wanted);
      file.check(got == wanted, "cannot read a TIFF tile");
      const uint32_t columns = std::min(tileWidth, d.width - left);
      for (uint32_t r = 0; r < rows; ++r) {
        converter.convert(tile.data() + r * tileRowSize, columns,
                          band.data() + r * bandRowBytes + left * outPixel);
      }
    }
    for (uint32_t r = 0; r < rows; ++r) sink.row(band.data() + r * bandRowBytes);
  }
  sink.end();
}

struct RgbaImage {
  TIFFRGBAImage image{};
  bool begun = false;
  ~RgbaImage() {
    if (begun) TIFFRGBAImageEnd(&image);
  }
};

// Everything else, through the RGBA interface, one band of whole strips or
// one row of tiles at a time. The interface gives colour with associated
// alpha (it weights unassociated alpha itself); grey it gives as stored,
// except that it weights unassociated alpha in a plane of its own.
void readRgba(TiffFile& file, const Directory& d, RasterInfo& info, RasterSink& sink) {
  TIFF* tif = file.get();
  char reason[1024] = "";
  if (!TIFFRGBAImageOK(tif, reason)) {
    throw ConvertError(*reason ? reason : "this kind of TIFF picture cannot be read");
  }
  RgbaImage rgba;
  rgba.begun = TIFFRGBAImageBegin(&rgba.image, tif, 1, reason) == 1;
  if (!rgba.begun)
    throw ConvertError(*reason ? reason : "this kind of TIFF picture cannot be read");
  file.check(true, "cannot read the TIFF picture");
  // Ask for the stored orientation: the interface itself would only mirror.
  rgba.image.req_orientation = rgba.image.orientation;

  // The interface decodes one whole strip or tile at a time (all planes of
  // it when they lie apart).
  const bool tiled = TIFFIsTiled(tif);
  const uint64_t chunk = bytesOf(tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif),
                                 d.planar == PLANARCONFIG_SEPARATE ? d.samplesPerPixel : 1);
  uint32_t band = 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  }
  // Whole strips per band, so that no strip is decoded twice; a few at once
  // when they are thin.
  constexpr uint32_t kMinBandRows = 16;
  if (band == 0 || band > d.height) band = d.height;
  if (band < kMinBandRows) band *= (kMinBandRows + band - 1) / band;
  band = std::min(band, d.height);

  checkDecoderBytes(file, {chunk, bytesOf(band, uint64_t{d.width} * sizeof(uint32_t))},
                    tiled ? "one row of TIFF tiles" : "one band of TIFF strips");

  const bool grey = d.hasPhotometric && (d.photometric == PHOTOMETRIC_MINISBLACK ||
                                         d.photometric == PHOTOMETRIC_MINISWHITE);
  // Grey with alpha comes weighted when the file stores it so (associated
  // alpha), and when the interface weights it itself, which it does for
  // unassociated alpha in a plane of its own; otherwise as stored.
  const bool hasAlpha = d.extraSamples > 0 && (d.firstExtraSample == EXTRASAMPLE_ASSOCALPHA ||
                                               d.firstExtraSample == EXTRASAMPLE_UNASSALPHA);
  const bool greyWeighted =
      grey && hasAlpha &&
      (d.firstExtraSample == EXTRASAMPLE_ASSOCALPHA || d.planar == PLANARCONFIG_SEPARATE);
  info.format = grey ? PixelFormat::kGrey : PixelFormat::kRgb;
  std::vector<uint32_t> raster(size_t{d.width} * band);
  std::vector<uint8_t> row(size_t{d.width} * bytesPerPixel(info.format));
  sink.begin(info);
  file.startDecoding();
  for (uint32_t top = 0; top < d.height; top += band) {
    const uint32_t rows = std::min(band, d.height - top);
    rgba.image.row_offset = int(top);
    rgba.image.col_offset = 0;
    file.check(TIFFRGBAImageGet(&rgba.image, raster.data(), d.width, rows) == 1,
               "cannot read the TIFF picture data");
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t* abgr = raster.data() + size_t{r} * d.width;
      uint8_t* out = row.data();
      if (greyWeighted) {
        for (uint32_t x = 0; x < d.width; ++x) {
          out[x] = weightedOverWhite(TIFFGetR(abgr[x]), TIFFGetA(abgr[x]));
        }
      } else if (grey) {
        for (uint32_t x = 0; x < d.width; ++x) {
          out[x] = straightOverWhite(TIFFGetR(abgr[x]), TIFFGetA(abgr[x]));
        }
      } else {
        for (uint32_t x = 0; x < d.width; ++x, out += 3) {
          const unsigned a = TIFFGetA(abgr[x]);
          out[0] = weightedOverWhite(TIFFGetR(abgr[x]), a);
          out[1] = weightedOverWhite(TIFFGetG(abgr[x]), a);
          out[2] = weightedOverWhite(TIFFGetB(abgr[x]), a);
        }
      }
      sink.row(row.data());
    }
  }
  sink.end();
}

// libtiff drops a colour map of the wrong length and turns a palette
// picture without one into a grey picture, whose indices would then print
// as grey values. Such a file has lost its colours: it is refused.
void checkColourMap(const TiffFile& file, const Directory& d) {
  const StoredTag photometric = storedTag(file.descriptor(), TIFFTAG_PHOTOMETRIC);
  if (!photometric.found || photometric.firstValue != PHOTOMETRIC_PALETTE) return;
  if (d.hasPhotometric && d.photometric == PHOTOMETRIC_PALETTE) return;
  const StoredTag map = storedTag(file.descriptor(), TIFFTAG_COLORMAP);
  if (!map.found) throw ConvertError("palette picture without a colour map");
  const uint64_t wanted = 3 * (uint64_t{1} << std::min<uint16_t>(d.bitsPerSample, 16));
  throw ConvertError("the colour map holds " + std::to_string(map.count) +
                     " values; a palette of " + std::to_string(d.bitsPerSample) +
                     "-bit indices needs " + std::to_string(wanted));
}

}  // namespace

void readTiff(const char* path, RasterSink& sink) {
  TiffFile file(path);
  const Directory d = readDirectory(file.get());
  checkPictureSize(d.width, d.height);
  checkColourMap(file, d);
  warnOnlyFirstConverted(file.countPages(), "page");

  RasterInfo info;
  info.width = int32_t(d.width);
  info.height = int32_t(d.height);
  info.orientation = d.orientation;
  const Layout layout = layoutOf(d);
  switch (layout) {
    case Layout::kGrey8:
    case Layout::kGreyAlpha: info.format = PixelFormat::kGrey; break;
    case Layout::kPalette:
      info.format = PixelFormat::kIndexed;
      readPalette(file, d.bitsPerSample, info);
      break;
    case Layout::kRgb8: info.format = PixelFormat::kRgb; break;
    case Layout::kOther: readRgba(file, d, info, sink); return;
  }
  readRows(file, d, layout, info, sink);
}

}  // namespace kantero::convert
