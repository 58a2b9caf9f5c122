// SPDX-License-Identifier: Apache-2.0
#include "quality_pictures.h"

#include <cmath>
#include <string_view>

#include "halftone/label_font.h"
#include "photo_rows.h"

namespace kantero::bench {
namespace {

GreyPicture quarterOfPhoto(const std::string& path, int width, int height) {
  const std::vector<uint8_t> full = photoGreyRows(path.c_str(), width, height);
  GreyPicture picture;
  picture.width = width / 4;
  picture.height = height / 4;
  picture.grey.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      int sum = 0;
      for (int dy = 0; dy < 4; ++dy) {
        for (int dx = 0; dx < 4; ++dx)
          sum += full[static_cast<size_t>(4 * y + dy) * width + 4 * x + dx];
      }
      picture.grey[static_cast<size_t>(y) * picture.width + x] =
          static_cast<uint8_t>((sum + 8) / 16);
    }
  }
  return picture;
}

GreyPicture ramp() {
  GreyPicture picture{1024, 256, {}};
  picture.grey.resize(1024 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 1024; ++x)
      picture.grey[y * 1024 + x] = static_cast<uint8_t>((x * 255 + 511) / 1023);
  }
  return picture;
}

// Phase pi r^2 / (2R): the local frequency r / (2R) cycles a dot is 1/2 at
// r = R, the middle of each edge.
GreyPicture zonePlate() {
  constexpr int kSide = 512;
  constexpr double kRadius = kSide / 2.0;
  const double pi = std::acos(-1.0);
  GreyPicture picture{kSide, kSide, {}};
  picture.grey.resize(kSide * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double dx = x + 0.5 - kRadius, dy = y + 0.5 - kRadius;
      const double r2 = dx * dx + dy * dy;
      const double value =
          r2 > kRadius * kRadius ? 127.5 : 127.5 + 127.5 * std::cos(pi * r2 / (2 * kRadius));
      picture.grey[y * kSide + x] = static_cast<uint8_t>(std::lround(value));
    }
  }
  return picture;
}

// Lines of text, each drawn at four times the resolution with a font dot of
// `sub` sub-pixels (not a multiple of 4, so that stroke edges fall inside
// pixels) and averaged down.
GreyPicture textPage() {
  constexpr int kWidth = 1024, kHeight = 512;
  struct Line {
    std::string_view text;
    int sub;  // font dot size in quarter pixels
  };
  constexpr Line kLines[] = {
      {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789", 7},
      {"PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS", 9},
      {"HALFTONE TEXT 1/2 3/4 (100%)", 13},
      {"SPHINX OF BLACK QUARTZ", 18},
      {"KANTERO", 30},
  };
  GreyPicture picture{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight, 255)};
  int top = 16 * 4;  // in sub-pixels
  for (const Line& line : kLines) {
    const int left = 16 * 4 + 1;
    for (int y = top / 4; y < (top + kGlyphHeight * line.sub) / 4 + 1 && y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int inked = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            inked += textDotAt(line.text, line.sub, 4 * x + sx - left, 4 * y + sy - top);
          }
        }
        picture.grey[y * kWidth + x] = static_cast<uint8_t>(255 - (inked * 255 + 8) / 16);
      }
    }
    top += (kGlyphHeight + 4) * line.sub;
  }
  return picture;
}

}  // namespace

std::vector<TestPicture> testPictures(const std::string& sampleFolder) {
  std::vector<TestPicture> pictures;
  pictures.push_back(
      {"sunset",
       quarterOfPhoto(sampleFolder + "/sunset_by_Aitzol_Berasategi_4272x2848.jpg", 4272, 2848)});
  pictures.push_back(
      {"seeding",
       quarterOfPhoto(sampleFolder + "/seeding_by_Clements_Engelhardt_5312x2988.jpg", 5312, 2988)});
  pictures.push_back({"ramp", ramp()});
  pictures.push_back({"zoneplate", zonePlate()});
  pictures.push_back({"text", textPage()});
  return pictures;
}

GreyPicture flatSheet() {
  GreyPicture sheet;
  sheet.width = kFlatSide * kFlatColumns;
  sheet.height = kFlatSide * (256 / kFlatColumns);
  sheet.grey.resize(static_cast<size_t>(sheet.width) * sheet.height);
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      sheet.grey[static_cast<size_t>(y) * sheet.width + x] =
          static_cast<uint8_t>((y / kFlatSide) * kFlatColumns + x / kFlatSide);
    }
  }
  return sheet;
}

}  // namespace kantero::bench
