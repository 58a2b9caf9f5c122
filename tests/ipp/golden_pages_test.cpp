// SPDX-License-Identifier: Apache-2.0
// The printer application prints every page exactly as the other front
// ends do: a raster page as rastertokantero prints the same dots from a
// CUPS queue (the printable area cut, centred, from the sheet the client
// rendered), a picture as `kantero PICTURE` prints it. One server with a
// printer of each driver serves every case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ipp/picture_filter_run.h"
#include "ipp/raster_documents.h"
#include "support/driver_density.h"
#include "support/printer_application.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

class GoldenPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new PrinterApplication();
    if (!app_->problem().empty()) return;
    problem_ = app_->addPrinter("p300", "kantero_300dpi", app_->outDevice());
    if (problem_.empty()) problem_ = app_->addPrinter("p360", "kantero_360dpi", app_->outDevice());
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(app_->problem().empty()) << app_->problem();
    ASSERT_TRUE(problem_.empty()) << problem_;
  }

  // Prints file on printer as job `name` and gives what the printer got.
  static std::string printed(const std::string& printer, const std::string& file,
                             const std::string& format, const std::string& name,
                             const std::vector<std::string>& attributes) {
    const PrintedJob job = printWithIpptool(app_->uri(printer), file, format, name, attributes);
    EXPECT_TRUE(job.accepted) << job.report;
    EXPECT_EQ(job.state, "completed") << job.message << "\n" << job.report << app_->logTail();
    return app_->printed(name);
  }

  static PrinterApplication* app_;
  static std::string problem_;
};

PrinterApplication* GoldenPages::app_ = nullptr;
std::string GoldenPages::problem_;

// A4's printable area at 300 dpi (2400 x 3100 dots) as a CUPS queue of
// kantero.drv hands it to rastertokantero.
RasterDocument a4Area(RasterType type = RasterType::kSgray8) {
  RasterDocument d;
  d.type = type;
  d.width = 2400;
  d.height = 3100;
  return d;
}

// A whole sheet of width x height dots at dpi, as a client renders it.
RasterDocument sheet(int width, int height, int dpi) {
  RasterDocument d;
  d.width = width;
  d.height = height;
  d.dpi = dpi;
  return d;
}

// The part of width x height dots centred on the sheet.
RasterDocument centred(const RasterDocument& sheetDocument, int width, int height) {
  RasterDocument d = sheetDocument;
  d.left = (sheetDocument.width - width) / 2;
  d.top = (sheetDocument.height - height) / 2;
  d.sheetHeight = sheetDocument.height;
  d.width = width;
  d.height = height;
  return d;
}

RasterDocument withPages(RasterDocument d, int pages) {
  d.pages = pages;
  return d;
}

RasterDocument withCopies(RasterDocument d, int copies) {
  d.copies = copies;
  return d;
}

RasterDocument apple(RasterDocument d) {
  d.apple = true;
  return d;
}

struct RasterCase {
  const char* name;
  const char* printer;
  RasterDocument sent;      // what the client sends
  RasterDocument filtered;  // the same dots as a CUPS queue gives rastertokantero
  std::vector<std::string> attributes;
  const char* filterOptions;  // rastertokantero's options argument
};

const RasterCase kRasterCases[] = {
    {"grey_page", "p300", a4Area(), a4Area(), {}, ""},
    {"black_8_page", "p300", a4Area(RasterType::kBlack8), a4Area(RasterType::kBlack8), {}, ""},
    {"full_sheet",
     "p300",
     sheet(2480, 3507, 300),
     centred(sheet(2480, 3507, 300), 2400, 3100),
     {},
     ""},
    {"two_pages", "p300", withPages(a4Area(), 2), withPages(a4Area(), 2), {}, ""},
    {"apple_raster", "p300", apple(a4Area()), apple(a4Area()), {}, ""},
    {"b5_full_sheet",
     "p300",
     sheet(2149, 3035, 300),
     centred(sheet(2149, 3035, 300), 2000, 2600),
     {},
     ""},
    {"letter_full_sheet",
     "p300",
     sheet(2550, 3300, 300),
     centred(sheet(2550, 3300, 300), 2400, 2900),
     {},
     ""},
    {"full_sheet_360dpi",
     "p360",
     sheet(2976, 4209, 360),
     centred(sheet(2976, 4209, 360), 2400, 3100),
     {},
     ""},
    {"halftone_and_darkness",
     "p300",
     a4Area(),
     a4Area(),
     {"keyword kantero-halftone error-diffusion", "integer print-darkness 25"},
     "Dither=ErrorDiffusion Density=1"},
    {"draft_quality", "p300", a4Area(), a4Area(), {"enum print-quality 3"}, "Dither=Threshold"},
    {"high_quality", "p300", a4Area(), a4Area(), {"enum print-quality 5"}, "Dither=Photo"},
    {"photo_darkest",
     "p300",
     a4Area(),
     a4Area(),
     {"keyword kantero-halftone photo", "integer print-darkness 25"},
     "Dither=Photo Density=1"},
    // The job's copies are the printer's to make; a CUPS queue asks
    // rastertokantero for them in the page header, and passes the job's
    // copies as its copies argument.
    {"two_copies", "p300", a4Area(), withCopies(a4Area(), 2), {"integer copies 2"}, ""},
};

TEST_F(GoldenPages, RasterPagesAreRasterToKanterosBytes) {
  for (const RasterCase& c : kRasterCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeRaster(folder.file("sent.pwg"), c.sent);
    writeRaster(folder.file("filtered.ras"), c.filtered);
    const std::string got =
        printed(c.printer, folder.file("sent.pwg"), c.sent.apple ? "image/urf" : "image/pwg-raster",
                c.name, c.attributes);
    const RunResult filter =
        runProgram(binFolder() + "/rastertokantero",
                   {"1", "test", c.name, std::to_string(std::max(c.filtered.copies, 1)),
                    c.filterOptions, folder.file("filtered.ras")});
    ASSERT_EQ(filter.exitCode, 0) << describeRun(filter);
    const std::string& expected = filter.out;
    ASSERT_FALSE(got.empty()) << app_->logTail();
    EXPECT_TRUE(got == expected) << got.size() << " bytes printed, " << expected.size()
                                 << " from rastertokantero";
  }
}

TEST_F(GoldenPages, BlackEightPrintsAsTheSameGreyPage) {
  TempFolder folder;
  writeRaster(folder.file("grey.pwg"), a4Area());
  writeRaster(folder.file("black.pwg"), a4Area(RasterType::kBlack8));
  const std::string grey =
      printed("p300", folder.file("grey.pwg"), "image/pwg-raster", "grey_as_grey", {});
  const std::string black =
      printed("p300", folder.file("black.pwg"), "image/pwg-raster", "grey_as_black", {});
  EXPECT_FALSE(grey.empty());
  EXPECT_TRUE(grey == black);
}

// kantero's -g1 is the identity, the printer's default Density 3; another
// Density is kantero's -g0 with that curve's density file.
struct PictureCase {
  const char* name;
  const char* file;  // in tests/samples
  const char* format;
  std::vector<std::string> attributes;
  std::vector<std::string> kanteroOptions;
  int density = 3;  // the Density print-darkness picks
};

const PictureCase kPictureCases[] = {
    {"jpeg", "jpeg/libjpeg-turbo/testorig.jpg", "image/jpeg", {}, {"-g1"}},
    {"png_with_alpha", "png/netpbm_rgba16.png", "image/png", {}, {"-g1"}},
    {"webp_with_alpha", "webp/cwebp_lossy_alpha.webp", "image/webp", {}, {"-g1"}},
    {"jpeg_exif_orientation",
     "jpeg/exif-orientation-examples/Landscape_6.jpg",
     "image/jpeg",
     {},
     {"-g1"}},
    {"heic", "heif/heif-enc_lossy_alpha.heic", "image/heic", {}, {"-g1"}},
    {"tiff", "tiff/libtiff/palette-1c-8b.tiff", "image/tiff", {}, {"-g1"}},
    {"gif", "gif/giflib/treescap-interlaced.gif", "image/gif", {}, {"-g1"}},
    {"bmp", "bmp/libjpeg-turbo/shira_bird8.bmp", "image/bmp", {}, {"-g1"}},
    {"mag", "mag/pc98src_lsp_MOYO.MAG", "image/x-mag", {}, {"-g1"}},
    {"pi", "pi/synth_xv_16c_101x37.pi", "image/x-pi", {}, {"-g1"}},
    {"typed_by_its_bytes",
     "jpeg/libjpeg-turbo/testorig.jpg",
     "application/octet-stream",
     {},
     {"-g1"}},
    {"b5_error_diffusion",
     "jpeg/libjpeg-turbo/testorig.jpg",
     "image/jpeg",
     {"keyword media jis_b5_182x257mm", "keyword kantero-halftone error-diffusion"},
     {"-p3", "-d4", "-g1"}},
    {"postcard_long_edge_spiral",
     "png/netpbm_grey_alpha8.png",
     "image/png",
     {"keyword media om_postcard-rotated_148x100mm", "keyword kantero-halftone spiral",
      "integer print-darkness -50"},
     {"-p6", "-d2", "-g0"},
     8},
    {"darkest_error_diffusion",
     "jpeg/libjpeg-turbo/testorig.jpg",
     "image/jpeg",
     {"keyword kantero-halftone error-diffusion", "integer print-darkness 25"},
     {"-d4", "-g0"},
     1},
};

TEST_F(GoldenPages, PicturesAreKanterosBytes) {
  for (const PictureCase& c : kPictureCases) {
    SCOPED_TRACE(c.name);
    const std::string file = samplesFolder() + "/" + c.file;
    const std::string got = printed("p300", file, c.format, c.name, c.attributes);

    // The picture in a folder of its own, its density file beside it.
    TempFolder folder;
    mkdir(folder.file("tmp").c_str(), 0700);
    const std::string picture = std::string("PICTURE") + std::strrchr(c.file, '.');
    folder.write(picture, readFile(file));
    folder.write("PICTURE.gma", driverDensityFile(c.density));
    std::vector<std::string> arguments = c.kanteroOptions;
    arguments.push_back(picture);
    const RunResult r =
        runProgram(kanteroProgram(), arguments,
                   kanteroOptions(folder.path(), folder.file("kantero.prn"), folder.file("tmp")));
    ASSERT_EQ(r.exitCode, 0) << describeRun(r);
    const std::string expected = folder.read("kantero.prn");
    ASSERT_FALSE(got.empty()) << app_->logTail();
    EXPECT_TRUE(got == expected) << got.size() << " bytes printed, " << expected.size()
                                 << " from kantero";
  }
}

// The photo halftone, which the command line does not offer, prints a
// picture as the CUPS picture filter prints it with Dither=Photo (its
// layout is kantero's, A4 without a PPD).
TEST_F(GoldenPages, PhotoPicturesArePictureToKanterosBytes) {
  const struct {
    const char* name;
    const char* file;  // in tests/samples
    const char* format;
    std::vector<std::string> attributes;
    const char* filterOptions;
  } cases[] = {
      {"photo_high_quality",
       "jpeg/libjpeg-turbo/testorig.jpg",
       "image/jpeg",
       {"enum print-quality 5"},
       "Dither=Photo"},
      {"photo_content_darkest",
       "png/netpbm_rgba16.png",
       "image/png",
       {"keyword print-content-optimize photo", "integer print-darkness 25"},
       "Dither=Photo Density=1"},
      {"photo_by_name",
       "jpeg/exif-orientation-examples/Landscape_6.jpg",
       "image/jpeg",
       {"keyword kantero-halftone photo", "integer print-darkness -75"},
       "Dither=Photo Density=10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = samplesFolder() + "/" + c.file;
    const std::string got = printed("p300", file, c.format, c.name, c.attributes);
    const RunResult filter = runPictureFilter(file, c.format, c.filterOptions);
    ASSERT_EQ(filter.exitCode, 0) << describeRun(filter);
    ASSERT_FALSE(got.empty()) << app_->logTail();
    EXPECT_TRUE(got == filter.out)
        << got.size() << " bytes printed, " << filter.out.size() << " from picturetokantero";
  }
}

// An 8-bit BMP of greys (a grey palette, rows bottom up, each padded to
// four bytes), greyAt(x, y) for x < width, y < height.
template <typename GreyAt>
std::string greyBmp(int width, int height, GreyAt greyAt) {
  const int stride = (width + 3) / 4 * 4;
  const int offset = 14 + 40 + 256 * 4;
  std::string bmp;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(value >> (8 * i)));
  };
  bmp += "BM";
  put(static_cast<uint32_t>(offset + stride * height), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(8, 2);
  put(0, 4);
  put(static_cast<uint32_t>(stride * height), 4);
  put(2835, 4);
  put(2835, 4);
  put(256, 4);
  put(0, 4);
  for (uint32_t grey = 0; grey < 256; ++grey) put(grey | grey << 8 | grey << 16, 4);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) bmp.push_back(static_cast<char>(greyAt(x, y)));
    bmp.append(static_cast<size_t>(stride - width), '\0');
  }
  return bmp;
}

// A picture sent with orientation-requested prints as kantero prints the
// picture turned beforehand: a quarter counter-clockwise for landscape, a
// quarter clockwise for reverse landscape, a half turn for reverse
// portrait. The picture is wider than high and has no symmetry, so every
// wrong turn or mirror shows.
TEST_F(GoldenPages, TurnedPicturesAreKanterosBytesOfThePictureTurnedBeforehand) {
  constexpr int kW = 331, kH = 127;
  auto grey = [](int x, int y) {
    if (x < 20 && y < 10) return 0;  // a black corner, top left
    return (x * 5 + y * y / 3) % 256;
  };
  struct TurnCase {
    const char* name;
    int orientation;
    bool quarter;  // width and height change places
    // The turned picture's pixel (x, y) is the sent picture's (*sx, *sy).
    void (*source)(int x, int y, int* sx, int* sy);
  };
  const TurnCase cases[] = {
      {"portrait", 3, false, [](int x, int y, int* sx, int* sy) { *sx = x, *sy = y; }},
      {"landscape", 4, true, [](int x, int y, int* sx, int* sy) { *sx = kW - 1 - y, *sy = x; }},
      {"reverse_landscape", 5, true,
       [](int x, int y, int* sx, int* sy) { *sx = y, *sy = kH - 1 - x; }},
      {"reverse_portrait", 6, false,
       [](int x, int y, int* sx, int* sy) { *sx = kW - 1 - x, *sy = kH - 1 - y; }},
  };
  TempFolder sent;
  sent.write("sent.bmp", greyBmp(kW, kH, grey));
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got =
        printed("p300", sent.file("sent.bmp"), "image/bmp", std::string("turned_") + c.name,
                {"enum orientation-requested " + std::to_string(c.orientation)});

    TempFolder folder;
    mkdir(folder.file("tmp").c_str(), 0700);
    folder.write("PICTURE.bmp",
                 greyBmp(c.quarter ? kH : kW, c.quarter ? kW : kH, [&](int x, int y) {
                   int sx = 0, sy = 0;
                   c.source(x, y, &sx, &sy);
                   return grey(sx, sy);
                 }));
    const RunResult r =
        runProgram(kanteroProgram(), {"-g1", "PICTURE.bmp"},
                   kanteroOptions(folder.path(), folder.file("kantero.prn"), folder.file("tmp")));
    ASSERT_EQ(r.exitCode, 0) << describeRun(r);
    ASSERT_FALSE(got.empty()) << app_->logTail();
    EXPECT_TRUE(got == folder.read("kantero.prn")) << "printed differently from kantero";
  }
}

}  // namespace
}  // namespace kantero::testing
