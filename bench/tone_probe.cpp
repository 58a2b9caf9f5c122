// SPDX-License-Identifier: Apache-2.0
// tone_probe: the measuring tools of the tone script (bench/tone), which
// checks how dark a printed page comes out against the picture it was made
// from. Ink is counted in the printer stream as kantero-view's reader
// decodes it, so the encoder is not asked about its own output.
//
//   tone_probe wedge OUT.pgm            the grey wedge page, below
//   tone_probe wedge-ink STREAM         ink share of each wedge band printed
//   tone_probe ink STREAM X Y W H       ink share of a rectangle of page 1
//   tone_probe page-ink STREAM          page 1's width, height and ink share
//   tone_probe darkness PICTURE         mean darkness of a PGM or KNP picture
//   tone_probe raster-darkness RASTER   the same of page 1 of a CUPS raster of
//                                       8-bit grey (as CUPS's image filter sends it)
//
// Darkness and ink share are percentages: a pixel of grey g (0 black .. 255
// white) is (255 - g) / 255 dark, and a rectangle's ink share is its inked
// dots over all its dots. Exits 0 with the figures on standard output, 1
// with a message otherwise.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "stream_reader.h"

namespace {

// The wedge: 21 bands across a page of 2400 dots, from 0 % darkness at the
// top to 100 % at the bottom in steps of 5 %, each kBandRows rows tall.
constexpr int kWedgeWidth = 2400;
constexpr int kBands = 21;
constexpr int kBandRows = 144;
// What is counted of a band: its rows and columns without a border of this
// many dots, where error diffusion settles from the band before it. The
// counted rows are a multiple of 8, so that an 8 x 8 matrix meets each of
// its thresholds equally often.
constexpr int kBandBorder = 24;

int greyOfDarkness(int percent) {
  return static_cast<int>(std::lround(255.0 * (100 - percent) / 100.0));
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "tone_probe: %s\n", why.c_str());
  std::exit(1);
}

std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::string("cannot open ") + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int writeWedge(const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) fail(std::string("cannot write ") + path);
  std::fprintf(out, "P5 %d %d 255\n", kWedgeWidth, kBands * kBandRows);
  std::vector<unsigned char> row(kWedgeWidth);
  for (int band = 0; band < kBands; ++band) {
    std::memset(row.data(), greyOfDarkness(5 * band), row.size());
    for (int y = 0; y < kBandRows; ++y) std::fwrite(row.data(), 1, row.size(), out);
  }
  if (std::fclose(out) != 0) fail(std::string("cannot write ") + path);
  return 0;
}

// The first page of a printer stream, kept as rows of dots.
class FirstPage final : public kantero::view::PageSink {
 public:
  bool takePage(const kantero::view::Page& page) override {
    width_ = page.width();
    rows_.resize(static_cast<size_t>(page.height()));
    for (int32_t y = 0; y < page.height(); ++y) {
      std::vector<bool>& row = rows_[static_cast<size_t>(y)];
      row.resize(static_cast<size_t>(width_));
      for (int32_t x = 0; x < width_; ++x) row[static_cast<size_t>(x)] = page.dot(x, y);
    }
    return false;
  }
  bool inked(int x, int y) const {
    return y < static_cast<int>(rows_.size()) && x < width_ &&
           rows_[static_cast<size_t>(y)][static_cast<size_t>(x)];
  }
  // Ink share of the rectangle in percent; dots beyond the page are blank.
  double inkShare(int x0, int y0, int width, int height) const {
    int64_t dots = 0;
    for (int y = y0; y < y0 + height; ++y) {
      for (int x = x0; x < x0 + width; ++x) dots += inked(x, y) ? 1 : 0;
    }
    return 100.0 * static_cast<double>(dots) / (static_cast<double>(width) * height);
  }

 private:
  int width_ = 0;
  std::vector<std::vector<bool>> rows_;

 public:
  int width() const { return width_; }
  int height() const { return static_cast<int>(rows_.size()); }
};

FirstPage readFirstPage(const char* path) {
  const std::string stream = readAll(path);
  FirstPage page;
  const kantero::view::StreamSummary summary = kantero::view::readStream(
      reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), &page);
  if (summary.error && summary.pages == 0) {
    fail(std::string(path) + ": " + summary.error->message);
  }
  return page;
}

int printWedgeInk(const char* path) {
  const FirstPage page = readFirstPage(path);
  for (int band = 0; band < kBands; ++band) {
    const double ink = page.inkShare(kBandBorder, band * kBandRows + kBandBorder,
                                     kWedgeWidth - 2 * kBandBorder, kBandRows - 2 * kBandBorder);
    std::printf("%d %.2f\n", 5 * band, ink);
  }
  return 0;
}

int number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 100000) {
    fail(std::string("not a number of dots: ") + text);
  }
  return static_cast<int>(value);
}

// The grey of every pixel of a binary PGM (P5, 8-bit) or a KNP picture
// (palette colours turned grey with the NTSC weights, as kantero does).
std::vector<uint8_t> pictureGrey(const char* path) {
  const std::string file = readAll(path);
  if (file.compare(0, 6, "ZORVIK") == 0 && file.size() >= 12) {
    auto word = [&](size_t at) {
      return static_cast<int>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1])
                                                                   << 8);
    };
    const size_t pixels = static_cast<size_t>(word(6)) * static_cast<size_t>(word(8));
    const bool palette = word(10) == 0;
    const size_t start = palette ? 780 : 12;
    if (file.size() < start + pixels) fail(std::string(path) + " ends early");
    uint8_t greyOf[256];
    for (int i = 0; i < 256; ++i) {
      if (!palette) {
        greyOf[i] = static_cast<uint8_t>(i);
        continue;
      }
      auto c = [&](int k) {
        return static_cast<uint8_t>(file[12 + 3 * static_cast<size_t>(i) + k]);
      };
      greyOf[i] = static_cast<uint8_t>((3 * c(0) + 6 * c(1) + c(2) + 5) / 10);
    }
    std::vector<uint8_t> grey(pixels);
    for (size_t i = 0; i < pixels; ++i) grey[i] = greyOf[static_cast<uint8_t>(file[start + i])];
    return grey;
  }
  unsigned width = 0, height = 0, maxValue = 0;
  int header = 0;
  if (std::sscanf(file.c_str(), "P5 %u %u %u%n", &width, &height, &maxValue, &header) != 3 ||
      maxValue != 255) {
    fail(std::string(path) + " is neither an 8-bit binary PGM nor a KNP picture");
  }
  const size_t start = static_cast<size_t>(header) + 1;
  const size_t pixels = size_t{width} * height;
  if (file.size() < start + pixels) fail(std::string(path) + " ends early");
  return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(start),
                              file.begin() + static_cast<std::ptrdiff_t>(start + pixels));
}

// The grey of every pixel of page 1 of a CUPS raster of 8-bit grey.
std::vector<uint8_t> rasterGrey(const char* path) {
  const int fd = open(path, O_RDONLY);
  cups_raster_t* raster = fd < 0 ? nullptr : cupsRasterOpen(fd, CUPS_RASTER_READ);
  cups_page_header2_t header;
  if (raster == nullptr || !cupsRasterReadHeader2(raster, &header)) {
    fail(std::string(path) + " is no CUPS raster");
  }
  if (header.cupsBitsPerPixel != 8 || header.cupsColorSpace != CUPS_CSPACE_W) {
    fail(std::string(path) + " is no raster of 8-bit grey");
  }
  std::vector<uint8_t> grey(size_t{header.cupsBytesPerLine} * header.cupsHeight);
  if (cupsRasterReadPixels(raster, grey.data(), static_cast<unsigned>(grey.size())) !=
      grey.size()) {
    fail(std::string(path) + " ends early");
  }
  cupsRasterClose(raster);
  close(fd);
  return grey;
}

int printDarkness(const std::vector<uint8_t>& grey) {
  double dark = 0;
  for (uint8_t g : grey) dark += 255 - g;
  std::printf("%.2f\n", grey.empty() ? 0.0 : 100.0 * dark / (255.0 * grey.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "wedge" && argc == 3) return writeWedge(argv[2]);
  if (what == "wedge-ink" && argc == 3) return printWedgeInk(argv[2]);
  if (what == "darkness" && argc == 3) return printDarkness(pictureGrey(argv[2]));
  if (what == "raster-darkness" && argc == 3) return printDarkness(rasterGrey(argv[2]));
  if (what == "page-ink" && argc == 3) {
    const FirstPage page = readFirstPage(argv[2]);
    if (page.width() == 0 || page.height() == 0) fail(std::string(argv[2]) + ": the page is empty");
    std::printf("%d %d %.2f\n", page.width(), page.height(),
                page.inkShare(0, 0, page.width(), page.height()));
    return 0;
  }
  if (what == "ink" && argc == 7) {
    const FirstPage page = readFirstPage(argv[2]);
    std::printf("%.2f\n",
                page.inkShare(number(argv[3]), number(argv[4]), number(argv[5]), number(argv[6])));
    return 0;
  }
  std::fprintf(stderr,
               "usage: tone_probe wedge OUT.pgm | wedge-ink STREAM | ink STREAM X Y W H |"
               " page-ink STREAM | darkness PICTURE | raster-darkness RASTER\n");
  return 1;
}
