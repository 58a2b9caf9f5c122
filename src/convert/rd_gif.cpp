// SPDX-License-Identifier: Apache-2.0
// The GIF reader, on giflib 5: the first image, placed on the logical screen.
//
// The screen's size is the picture's size. What the first image leaves
// uncovered, and its transparent pixels (from the graphics control extension
// just before it), are white, since paper is white. The image's pixels are
// decoded into one buffer of the visible part (an interlaced image arrives in
// four passes, so rows come out only when all are in). The rest of the file
// is then read up to its trailer without decoding, to say how many frames
// an animation leaves out.
//
// The result is a palette picture whose palette reaches white: the
// transparent index is made white and also fills the uncovered area; without
// one, an existing white entry or an index no pixel uses serves; only when
// every index is used and none is white is the picture handed on as RGB.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "convert/picture_file.h"
#include "convert/raster.h"

namespace kantero::convert {
namespace {

// Which part of the file giflib was reading when it failed, for the reason
// given.
enum class GifPart : uint8_t { kScreen, kBeforeImage, kImageDescriptor, kPictureData };

// What giflib reads through: the file, and what the last reads met, since
// giflib gives the same error for a file that ends and for a code size it
// does not take.
struct GifSource {
  explicit GifSource(const PictureFile& file) : stream(file, 0) {}

  FileStream stream;
  uint64_t bytesRead = 0;
  bool endMet = false;    // a read came back short: the file ends there
  size_t lastLength = 0;  // bytes the last read asked for
  int lastByte = -1;      // the last byte read
};

int readFromSource(GifFileType* gif, GifByteType* bytes, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
  const size_t got = source->stream.read(bytes, wanted);
  source->bytesRead += got;
  source->lastLength = wanted;
  if (got < wanted) source->endMet = true;
  if (got > 0) source->lastByte = bytes[got - 1];
  return static_cast<int>(got);
}

constexpr uint64_t kSignatureBytes = 6;
constexpr uint64_t kImageDescriptorBytes = 9;  // after its separator
constexpr int kMaxCodeSize = 8;

// Owns the file and giflib's handle, and turns giflib's errors into reasons.
class GifFile {
 public:
  explicit GifFile(const char* path) : file_(path), source_(file_) {
    int error = 0;
    gif_ = DGifOpen(&source_, readFromSource, &error);
    if (gif_ == nullptr) throw ConvertError(reasonFor(error, GifPart::kScreen));
  }
  ~GifFile() {
    if (gif_ != nullptr) DGifCloseFile(gif_, nullptr);
  }
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  GifFileType* operator->() const { return gif_; }
  GifFileType* get() const { return gif_; }

  // Throws the reason for giflib's error unless result is GIF_OK.
  void check(int result, GifPart part) const {
    if (result != GIF_OK) throw ConvertError(reasonFor(gif_->Error, part));
  }

  // The file from where giflib stopped reading: after the last image data
  // it decoded, whose blocks it reads to their end.
  FileStream& rest() { return source_.stream; }

  // Notes that an image descriptor begins here (after its separator).
  void startImageDescriptor() { descriptorStart_ = source_.bytesRead; }

 private:
  // The reason for an error giflib met while reading part.
  std::string reasonFor(int code, GifPart part) const {
    if (code == D_GIF_ERR_NOT_ENOUGH_MEM) return "not enough memory to read the GIF file";
    if (code == D_GIF_ERR_NOT_GIF_FILE || source_.bytesRead < kSignatureBytes) {
      return "not a GIF file";
    }
    if (source_.endMet) {
      if (part == GifPart::kScreen) return "file ends inside the GIF screen descriptor";
      if (part == GifPart::kBeforeImage) return "file ends before its first image";
      if (part == GifPart::kImageDescriptor &&
          source_.bytesRead < descriptorStart_ + kImageDescriptorBytes) {
        return "file ends inside the GIF image descriptor";
      }
      return "file ends inside the picture data";
    }
    // The last byte giflib reads for an image descriptor is the LZW code
    // size, which it refuses above 8 bits as if the read had failed.
    if (part == GifPart::kImageDescriptor && code == D_GIF_ERR_READ_FAILED &&
        source_.lastLength == 1 && source_.lastByte > kMaxCodeSize) {
      return "GIF image has an invalid LZW code size of " + std::to_string(source_.lastByte) +
             " bits (at most 8)";
    }
    switch (code) {
      case D_GIF_ERR_READ_FAILED:
      case D_GIF_ERR_EOF_TOO_SOON: return "file ends inside the picture data";
      case D_GIF_ERR_NO_SCRN_DSCR: return "GIF screen descriptor is missing or cut short";
      case D_GIF_ERR_NO_IMAG_DSCR: return "GIF image descriptor is missing or cut short";
      case D_GIF_ERR_WRONG_RECORD: return "GIF file holds a record of unknown type";
      case D_GIF_ERR_IMAGE_DEFECT: return "GIF picture data is corrupt";
      default: {
        const char* text = GifErrorString(code);
        return text != nullptr ? text : "cannot read the GIF file";
      }
    }
  }

  PictureFile file_;
  GifSource source_;
  GifFileType* gif_ = nullptr;
  uint64_t descriptorStart_ = 0;
};

// Reads one extension record before the first image whole, and returns the
// transparent index it sets when it is a graphics control extension (else
// keeps transparent).
int readExtension(GifFile& gif, int transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  gif.check(DGifGetExtension(gif.get(), &code, &block), GifPart::kBeforeImage);
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock control;
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
      transparent = control.TransparentColor;
    }
  }
  while (block != nullptr) {
    gif.check(DGifGetExtensionNext(gif.get(), &block), GifPart::kBeforeImage);
  }
  return transparent;
}

// Reads records up to the first image descriptor and returns the transparent
// index of the graphics control extension before it (-1 when there is none).
int findFirstImage(GifFile& gif) {
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    gif.check(DGifGetRecordType(gif.get(), &type), GifPart::kBeforeImage);
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        gif.startImageDescriptor();
        gif.check(DGifGetImageDesc(gif.get()), GifPart::kImageDescriptor);
        return transparent;
      case EXTENSION_RECORD_TYPE: transparent = readExtension(gif, transparent); break;
      case TERMINATE_RECORD_TYPE: throw ConvertError("GIF file holds no image");
      default: throw ConvertError("GIF file holds a record of unknown type");
    }
  }
}

// The blocks of a GIF file after its first image, walked without giflib,
// which would keep a record of every image it meets and copy the list of
// them for each new one: a few megabytes of tiny frames would cost minutes.
// The walk only skips: a record byte, then an extension (label and
// sub-blocks) or an image (descriptor, local colour table, LZW code size and
// sub-blocks), up to the trailer.
class LaterFrames {
 public:
  explicit LaterFrames(FileStream& in) : in_(in) {}

  // Walks to the trailer; count() then holds the images met, and after()
  // says what ended the walk when it was not the trailer.
  void walk() {
    for (;;) {
      const int record = in_.next();
      if (record < 0) {
        after_ = "the file ends without its trailer";
        return;
      }
      if (record == kTrailer) return;
      if (record == kExtension) {
        if (!skip(1) || !skipSubBlocks()) return damaged("file ends inside an extension");
      } else if (record == kImage) {
        uint8_t descriptor[kImageDescriptorBytes];
        if (in_.read(descriptor, sizeof descriptor) != sizeof descriptor) {
          return damaged("file ends inside the GIF image descriptor");
        }
        const uint8_t flags = descriptor[8];
        const size_t table = (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0;
        const int codeSize = skip(table) ? in_.next() : -1;
        if (codeSize < 0 || !skipSubBlocks()) return damaged("file ends inside the picture data");
        if (codeSize > kMaxCodeSize) {
          return damaged("GIF image has an invalid LZW code size of " + std::to_string(codeSize) +
                         " bits (at most 8)");
        }
        ++count_;
      } else {
        return damaged("GIF file holds a record of unknown type");
      }
    }
  }

  int count() const { return count_; }
  const std::string& after() const { return after_; }

 private:
  static constexpr int kTrailer = 0x3B;
  static constexpr int kExtension = 0x21;
  static constexpr int kImage = 0x2C;

  void damaged(const std::string& reason) { after_ = "the file is damaged (" + reason + ")"; }

  bool skip(size_t bytes) {
    uint8_t scratch[256];
    while (bytes > 0) {
      const size_t part = std::min(bytes, sizeof scratch);
      if (in_.read(scratch, part) != part) return false;
      bytes -= part;
    }
    return true;
  }

  // Sub-blocks: a length byte and that many bytes, up to a length of 0.
  bool skipSubBlocks() {
    for (;;) {
      const int length = in_.next();
      if (length < 0) return false;
      if (length == 0) return true;
      if (!skip(static_cast<size_t>(length))) return false;
    }
  }

  FileStream& in_;
  int count_ = 0;
  std::string after_;
};

// After the first image: says in one warning how many frames the file holds
// beside it, and what ended the file if not its trailer. Damage there costs
// nothing of the first image, so it is a warning, not a refusal.
void warnOfLaterFrames(GifFile& gif) {
  LaterFrames frames(gif.rest());
  frames.walk();
  const int later = frames.count();
  if (later == 0 && frames.after().empty()) return;
  std::string text = later == 0 ? "the first frame of the GIF file is converted"
                                : "GIF file holds " + std::to_string(later + 1) +
                                      " frames; the first is converted, " + std::to_string(later) +
                                      " left out";
  if (!frames.after().empty())
    text += (later == 0 ? "; after it " : "; after them ") + frames.after();
  warn(text.c_str());
}

// Where each stored row of an image of the given height lands: four passes
// for an interlaced image (every 8th row from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1), top to bottom otherwise.
std::vector<int> rowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(size_t(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

constexpr int kNoIndex = -1;

// Chooses the palette index that shows white, making it white if needed;
// kNoIndex when every index is taken and none is white.
int whiteIndex(RasterInfo& info, int colourCount, int transparent, bool covered,
               const std::vector<uint8_t>& visible) {
  auto makeWhite = [&](int index) {
    std::memset(info.palette + 3 * index, 255, 3);
    return index;
  };
  if (transparent >= 0 && transparent < 256) return makeWhite(transparent);
  if (covered) return 0;  // no white is needed
  for (int i = 0; i < colourCount; ++i) {
    const uint8_t* entry = info.palette + 3 * i;
    if (entry[0] == 255 && entry[1] == 255 && entry[2] == 255) return i;
  }
  bool used[256] = {};
  for (uint8_t index : visible) used[index] = true;
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) return makeWhite(i);
  }
  return kNoIndex;
}

}  // namespace

void readGif(const char* path, RasterSink& sink) {
  GifFile gif(path);
  const int screenWidth = gif->SWidth;
  const int screenHeight = gif->SHeight;
  checkPictureSize(screenWidth, screenHeight);

  const int transparent = findFirstImage(gif);
  const GifImageDesc& image = gif->Image;
  checkPictureSize(image.Width, image.Height);
  const ColorMapObject* colours = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr) {
    throw ConvertError("GIF image has no colour table");
  }

  RasterInfo info;
  info.width = screenWidth;
  info.height = screenHeight;
  info.format = PixelFormat::kIndexed;
  // Indices beyond the colour table stay black.
  const int colourCount = std::clamp(colours->ColorCount, 0, 256);
  for (int i = 0; i < colourCount; ++i) {
    info.palette[3 * i] = colours->Colors[i].Red;
    info.palette[3 * i + 1] = colours->Colors[i].Green;
    info.palette[3 * i + 2] = colours->Colors[i].Blue;
  }

  // The part of the image that lies on the screen.
  const int left = std::min(image.Left, screenWidth);
  const int top = std::min(image.Top, screenHeight);
  const int right = std::min(image.Left + image.Width, screenWidth);
  const int bottom = std::min(image.Top + image.Height, screenHeight);
  const int visibleWidth = right - left;
  const int visibleHeight = bottom - top;
  std::vector<uint8_t> visible(size_t(visibleWidth) * size_t(visibleHeight));
  std::vector<GifPixelType> line(size_t(image.Width));
  for (int y : rowOrder(image.Height, image.Interlace)) {
    gif.check(DGifGetLine(gif.get(), line.data(), image.Width), GifPart::kPictureData);
    const int screenY = image.Top + y;
    if (screenY >= bottom || visibleWidth == 0) continue;
    std::memcpy(visible.data() + size_t(screenY - top) * size_t(visibleWidth), line.data(),
                size_t(visibleWidth));
  }

  warnOfLaterFrames(gif);

  const bool covered = left == 0 && top == 0 && right == screenWidth && bottom == screenHeight;
  const int white = whiteIndex(info, colourCount, transparent, covered, visible);
  if (white == kNoIndex) info.format = PixelFormat::kRgb;

  const size_t rowBytes = size_t(screenWidth) * size_t(bytesPerPixel(info.format));
  std::vector<uint8_t> row(rowBytes);
  sink.begin(info);
  for (int y = 0; y < screenHeight; ++y) {
    const bool inImage = y >= top && y < bottom && visibleWidth > 0;
    const uint8_t* pixels =
        inImage ? visible.data() + size_t(y - top) * size_t(visibleWidth) : nullptr;
    if (info.format == PixelFormat::kIndexed) {
      std::memset(row.data(), white, rowBytes);
      if (inImage) std::memcpy(row.data() + left, pixels, size_t(visibleWidth));
    } else {
      std::memset(row.data(), 255, rowBytes);
      for (int x = 0; inImage && x < visibleWidth; ++x) {
        std::memcpy(row.data() + size_t(left + x) * 3, info.palette + 3 * pixels[x], 3);
      }
    }
    sink.row(row.data());
  }
  sink.end();
}

}  // namespace kantero::convert
