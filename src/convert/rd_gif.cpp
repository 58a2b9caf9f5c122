// The GIF reader, on giflib 5: the first image, placed on the logical screen.
//
// The screen's size is the picture's size. What the first image leaves
// uncovered, and its transparent pixels (from the graphics control extension
// just before it), are white, since paper is white. The image's pixels are
// decoded into one buffer of the visible part (an interlaced image arrives in
// four passes, so rows come out only when all are in); later images, the
// trailer and anything after them are not read.
//
// The result is a palette picture whose palette reaches white: the
// transparent index is made white and also fills the uncovered area; without
// one, an existing white entry or an index no pixel uses serves; only when
// every index is used and none is white is the picture handed on as RGB.
#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/raster.h"

namespace kantero::convert {
namespace {

int readFromFile(GifFileType* gif, GifByteType* bytes, int length) {
  return int(std::fread(bytes, 1, size_t(length), static_cast<std::FILE*>(gif->UserData)));
}

std::string reasonFor(int code) {
  switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON: return "file ends inside the picture data";
    case D_GIF_ERR_NOT_GIF_FILE: return "not a GIF file";
    case D_GIF_ERR_NO_SCRN_DSCR: return "GIF screen descriptor is missing or cut short";
    case D_GIF_ERR_NO_IMAG_DSCR: return "GIF image descriptor is missing or cut short";
    case D_GIF_ERR_WRONG_RECORD: return "GIF file holds a record of unknown type";
    case D_GIF_ERR_IMAGE_DEFECT: return "GIF picture data is corrupt";
    case D_GIF_ERR_NOT_ENOUGH_MEM: return "out of memory";
    default: {
      const char* text = GifErrorString(code);
      return text != nullptr ? text : "cannot read the GIF file";
    }
  }
}

// Owns the file and giflib's handle.
class GifFile {
 public:
  explicit GifFile(const char* path) {
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) {
      throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
    }
    int error = 0;
    gif_ = DGifOpen(file_, readFromFile, &error);
    if (gif_ == nullptr) {
      std::fclose(file_);  // the destructor does not run for a failed constructor
      throw ConvertError(reasonFor(error));
    }
  }
  ~GifFile() {
    if (gif_ != nullptr) DGifCloseFile(gif_, nullptr);
    if (file_ != nullptr) std::fclose(file_);
  }
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  GifFileType* operator->() const { return gif_; }
  GifFileType* get() const { return gif_; }
  // Throws giflib's reason unless result is GIF_OK.
  void check(int result) const {
    if (result != GIF_OK) throw ConvertError(reasonFor(gif_->Error));
  }

 private:
  std::FILE* file_ = nullptr;
  GifFileType* gif_ = nullptr;
};

// Reads records up to the first image descriptor and returns the transparent
// index of the graphics control extension before it (-1 when there is none).
int findFirstImage(GifFile& gif) {
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    gif.check(DGifGetRecordType(gif.get(), &type));
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: gif.check(DGifGetImageDesc(gif.get())); return transparent;
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        gif.check(DGifGetExtension(gif.get(), &code, &block));
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
          GraphicsControlBlock control;
          if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            transparent = control.TransparentColor;
          }
        }
        while (block != nullptr) gif.check(DGifGetExtensionNext(gif.get(), &block));
        break;
      }
      case TERMINATE_RECORD_TYPE: throw ConvertError("GIF file holds no image");
      default: throw ConvertError("GIF file holds a record of unknown type");
    }
  }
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
    gif.check(DGifGetLine(gif.get(), line.data(), image.Width));
    const int screenY = image.Top + y;
    if (screenY >= bottom || visibleWidth == 0) continue;
    std::memcpy(visible.data() + size_t(screenY - top) * size_t(visibleWidth), line.data(),
                size_t(visibleWidth));
  }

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
