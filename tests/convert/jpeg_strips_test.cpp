// SPDX-License-Identifier: Apache-2.0
// Decoding a JPEG in strips on several threads: on a table of JPEGs written
// here with libjpeg (progressive, baseline, restart intervals of every kind,
// every sampling, grey, CMYK, turned by EXIF), the rows, the KNP picture and
// the printed bytes equal those of one thread (KANTERO_THREADS=1); damaged
// files are refused or warned about in the same words; a converter killed
// mid-picture leaves no picture and prints nothing.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE undeclared.
#include <fcntl.h>
#include <jpeglib.h>

#include "convert/jpeg_encoder.h"
#include "convert/raster.h"
#include "convert/rd_jpeg_strip_plan.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using testing::CollectSink;
using testing::RunResult;
using testing::TempFolder;

// ---------------------------------------------------------------------------
// JPEG files

using Sampling = testing::JpegSampling;

struct JpegRecipe : testing::JpegEncoding {
  int exifOrientation = 0;  // an EXIF segment with this orientation; 0: none
  JpegRecipe() {
    width = 203;
    height = 157;
    quality = 85;
  }
};

// A picture whose colours change from row to row and from column to
// column, with fine detail, so that chroma upsampled against the wrong row
// shows.
uint8_t sample(int x, int y, int c) {
  switch (c) {
    case 0: return uint8_t((x * 3 + y * 37 + ((x * y) >> 4)) & 0xFF);
    case 1: return uint8_t((x * 11 - y * 5) & 0xFF);
    case 2: return uint8_t(((x ^ y) * 7 + y * 19) & 0xFF);
    default: return uint8_t((x + y * 2) & 0xFF);
  }
}

// An EXIF segment (big-endian) holding one orientation entry.
std::string exifWithOrientation(int orientation) {
  std::string tiff("MM\0\x2A\0\0\0\x08", 8);
  tiff += std::string("\0\x01", 2);                    // one entry
  tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // orientation, SHORT, 1 value
  tiff += std::string{'\0', char(orientation), '\0', '\0'};
  tiff += std::string(4, '\0');  // no next directory
  return std::string("Exif\0\0", 6) + tiff;
}

std::string encodeJpeg(const JpegRecipe& recipe) {
  JpegRecipe withExif = recipe;
  if (recipe.exifOrientation != 0)
    withExif.app1.push_back(exifWithOrientation(recipe.exifOrientation));
  return testing::encodeJpeg(withExif, sample);
}

// ---------------------------------------------------------------------------
// Reading with a given thread count

// Sets KANTERO_THREADS for the life of the object, as the reader reads it.
class ThreadCap {
 public:
  explicit ThreadCap(const std::string& value) {
    if (const char* before = std::getenv("KANTERO_THREADS")) before_ = before;
    setenv("KANTERO_THREADS", value.c_str(), 1);
  }
  ~ThreadCap() {
    if (before_) {
      setenv("KANTERO_THREADS", before_->c_str(), 1);
    } else {
      unsetenv("KANTERO_THREADS");
    }
  }

 private:
  std::optional<std::string> before_;
};

// What readJpeg gave: the raster or the reason it refused, and the
// warnings it showed.
struct Reading {
  testing::Raster raster;
  std::string refusal;  // empty when it converted
  std::string warnings;
};

Reading readWithThreads(const std::string& path, const std::string& threads,
                        RasterSink* through = nullptr) {
  ThreadCap cap(threads);
  CollectSink collected;
  Reading reading;
  ::testing::internal::CaptureStderr();
  try {
    readJpeg(path.c_str(), through != nullptr ? *through : collected);
  } catch (const ConvertError& e) {
    reading.refusal = e.what();
  }
  reading.warnings = ::testing::internal::GetCapturedStderr();
  reading.raster = collected.raster;
  return reading;
}

// A sink that asks for grey with a formula, as the grey stage does, and
// keeps what it gets: the rows the threads made grey.
class GreyAskingSink : public CollectSink {
 public:
  explicit GreyAskingSink(int formula) : formula_(formula) {}
  int greyFormula() const override { return formula_; }

 private:
  int formula_;
};

bool plansStrips(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  FILE* file = fdopen(::dup(fd), "rb");
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  const bool planned = planJpegStrips(fd, cinfo, 4).has_value();
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  ::close(fd);
  return planned;
}

struct Case {
  const char* name;
  JpegRecipe recipe;
  bool inStrips;  // the file is one the threads decode in strips
};

std::vector<Case> jpegTable() {
  const std::vector<Sampling> s420 = {{2, 2}, {1, 1}, {1, 1}};
  const std::vector<Sampling> s422 = {{2, 1}, {1, 1}, {1, 1}};
  const std::vector<Sampling> s444 = {{1, 1}, {1, 1}, {1, 1}};
  const std::vector<Sampling> s440 = {{1, 2}, {1, 1}, {1, 1}};
  std::vector<Case> cases;
  auto add = [&](const char* name, bool inStrips, auto change) {
    JpegRecipe recipe;
    change(recipe);
    cases.push_back({name, recipe, inStrips});
  };
  add("progressive (as cameras' photographs are shipped)", false, [&](JpegRecipe& r) {
    r.progressive = true;
    r.sampling = s420;
  });
  add("baseline without restart markers", false, [&](JpegRecipe& r) { r.sampling = s420; });
  add("4:2:0, a restart marker every row", true, [&](JpegRecipe& r) {
    r.sampling = s420;
    r.restartRows = 1;
  });
  add("4:2:2, a restart marker every row", true, [&](JpegRecipe& r) {
    r.sampling = s422;
    r.restartRows = 1;
  });
  add("4:4:4, a restart marker every row", true, [&](JpegRecipe& r) {
    r.sampling = s444;
    r.restartRows = 1;
  });
  add("4:4:0, a restart marker every row", true, [&](JpegRecipe& r) {
    r.sampling = s440;
    r.restartRows = 1;
  });
  add("three samplings, a restart marker every two rows", true, [&](JpegRecipe& r) {
    r.sampling = {{2, 2}, {1, 1}, {1, 2}};
    r.restartRows = 2;
  });
  // 203 dots: 13 MCUs of 16 a row; every 13 MCUs is every row.
  add("4:2:0, a restart marker every few blocks (a row's MCUs divided)", true, [&](JpegRecipe& r) {
    r.width = 16 * 12;
    r.sampling = s420;
    r.restartInterval = 3;
  });
  // 13 MCUs a row, intervals of 5: only every fifth row begins with one.
  add("4:2:2, intervals of 5 MCUs, a row's start every 5 rows", true, [&](JpegRecipe& r) {
    r.sampling = s422;
    r.restartInterval = 5;
    r.height = 400;
  });
  // Intervals of 14 MCUs in rows of 13: the next row start at an interval
  // lies 14 rows down, below the picture.
  add("restart markers never at a row's start after the first", false, [&](JpegRecipe& r) {
    r.sampling = s420;
    r.restartInterval = 14;
  });
  add("one strip: four rows of MCUs", false, [&](JpegRecipe& r) {
    r.sampling = s420;
    r.restartRows = 1;
    r.height = 64;
  });
  add("two strips, the second one row of MCUs", true, [&](JpegRecipe& r) {
    r.sampling = s420;
    r.restartRows = 1;
    r.height = 65;
  });
  add("odd sizes, 4:2:0", true, [&](JpegRecipe& r) {
    r.width = 301;
    r.height = 517;
    r.sampling = s420;
    r.restartRows = 1;
  });
  // The last row is the lower of its row group: its chroma is upsampled
  // against the picture's bottom edge.
  add("4:2:0, an even height of more than 256 rows", true, [&](JpegRecipe& r) {
    r.width = 33;
    r.height = 518;
    r.sampling = s420;
    r.restartRows = 1;
  });
  add("grey, odd sizes", true, [&](JpegRecipe& r) {
    r.input = JCS_GRAYSCALE;
    r.width = 97;
    r.height = 259;
    r.restartRows = 1;
  });
  add("CMYK, a restart marker every row", true, [&](JpegRecipe& r) {
    r.input = JCS_CMYK;
    r.restartRows = 1;
  });
  add("YCCK, 4:2:0-like sampling", true, [&](JpegRecipe& r) {
    r.input = JCS_CMYK;
    r.stored = JCS_YCCK;
    r.sampling = {{2, 2}, {1, 1}, {1, 1}, {2, 2}};
    r.restartRows = 1;
  });
  add("RGB stored as RGB", true, [&](JpegRecipe& r) {
    r.stored = JCS_RGB;
    r.restartRows = 1;
  });
  add("turned by EXIF (orientation 6)", true, [&](JpegRecipe& r) {
    r.sampling = s420;
    r.restartRows = 1;
    r.exifOrientation = 6;
  });
  add("arithmetic-coded with restart markers", false, [&](JpegRecipe& r) {
    r.sampling = s420;
    r.arithmetic = true;
    r.restartRows = 1;
  });
  return cases;
}

TEST(JpegStrips, GiveTheRowsOfOneThreadForEveryKindOfJpeg) {
  TempFolder folder;
  for (const Case& c : jpegTable()) {
    SCOPED_TRACE(c.name);
    folder.write("picture.jpg", encodeJpeg(c.recipe));
    const std::string path = folder.file("picture.jpg");
    EXPECT_EQ(plansStrips(path), c.inStrips);
    const Reading one = readWithThreads(path, "1");
    ASSERT_EQ(one.refusal, "");
    ASSERT_EQ(int(one.raster.rows.size()), c.recipe.height);
    for (const char* threads : {"2", "3", "4", "16"}) {
      SCOPED_TRACE(std::string(threads) + " threads");
      const Reading many = readWithThreads(path, threads);
      EXPECT_EQ(many.refusal, "");
      EXPECT_EQ(many.warnings, one.warnings);
      EXPECT_EQ(many.raster.info.format, one.raster.info.format);
      EXPECT_EQ(many.raster.info.orientation, one.raster.info.orientation);
      ASSERT_EQ(many.raster.rows.size(), one.raster.rows.size());
      for (size_t y = 0; y < one.raster.rows.size(); ++y) {
        ASSERT_EQ(many.raster.rows[y], one.raster.rows[y]) << "row " << y;
      }
    }
  }
}

// A sink that turns RGB into grey gets grey rows made on the threads with
// its own formula: the rows it would have made itself.
TEST(JpegStrips, MakeTheGreyOfTheSinksFormulaOnTheThreads) {
  TempFolder folder;
  JpegRecipe recipe;
  recipe.sampling = {{2, 2}, {1, 1}, {1, 1}};
  recipe.restartRows = 1;
  folder.write("picture.jpg", encodeJpeg(recipe));
  const Reading rgb = readWithThreads(folder.file("picture.jpg"), "1");
  for (int formula : {0, 1}) {
    SCOPED_TRACE(formula == 0 ? "NTSC" : "HSV");
    GreyAskingSink grey(formula);
    readWithThreads(folder.file("picture.jpg"), "4", &grey);
    ASSERT_EQ(grey.raster.info.format, PixelFormat::kGrey);
    ASSERT_EQ(grey.raster.rows.size(), rgb.raster.rows.size());
    for (size_t y = 0; y < rgb.raster.rows.size(); ++y) {
      const std::vector<uint8_t>& from = rgb.raster.rows[y];
      for (size_t x = 0; x < grey.raster.rows[y].size(); ++x) {
        const unsigned r = from[3 * x], g = from[3 * x + 1], b = from[3 * x + 2];
        // The two formulas, as common/grey_formula.h states them.
        const unsigned expected = formula == 0 ? (3 * r + 6 * g + b + 5) / 10 : (r + g + b + 1) / 3;
        ASSERT_EQ(grey.raster.rows[y][x], expected) << "row " << y << ", column " << x;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Damaged files

// The offsets of the restart markers in the file, in order.
std::vector<size_t> restartMarkers(const std::string& bytes) {
  std::vector<size_t> found;
  const size_t scan = bytes.find("\xFF\xDA");
  for (size_t i = scan; i + 1 < bytes.size(); ++i) {
    if (uint8_t(bytes[i]) == 0xFF && (uint8_t(bytes[i + 1]) & 0xF8) == 0xD0) found.push_back(i);
  }
  return found;
}

TEST(JpegStrips, RefuseOrWarnAboutDamagedFilesAsOneThreadDoes) {
  JpegRecipe recipe;
  recipe.width = 160;
  recipe.height = 400;
  recipe.sampling = {{2, 1}, {1, 1}, {1, 1}};
  recipe.restartRows = 1;
  const std::string whole = encodeJpeg(recipe);
  const std::vector<size_t> markers = restartMarkers(whole);
  ASSERT_EQ(markers.size(), 49u);  // 50 rows of MCUs of 8 rows
  // Marker 21 ends row 21 and begins row 22, inside the sixth strip (rows
  // of MCUs 20 to 23).
  const size_t inside = markers[21];
  auto withBytesBefore = [&](size_t at, const std::string& bytes) {
    std::string damaged = whole;
    damaged.insert(at, bytes);
    return damaged;
  };
  std::string cutInterval = whole;
  cutInterval.erase(markers[20] + 2, (inside - markers[20] - 2) / 2);
  std::string wrongNumber = whole;
  wrongNumber[inside + 1] = char(0xD0 + ((uint8_t(whole[inside + 1]) - 0xD0 + 3) & 7));
  std::string noEnd = whole.substr(0, whole.size() - 2);
  std::string lastRowCut = whole.substr(0, markers.back() + 2 + 10) + "\xFF\xD9";
  // Eight whole intervals (21 to 28) and their markers gone: the numbers of
  // the markers left still follow each other, but the scan holds fewer
  // intervals than the frame.
  std::string eightIntervalsGone = whole;
  eightIntervalsGone.erase(markers[20] + 2, markers[28] - markers[20]);
  struct Damage {
    const char* name;
    std::string bytes;
    // libjpeg tells of stray bytes when it next looks for a marker by
    // itself, which may lie in another strip: the rows are the same, the
    // warning may not be.
    bool sameWords = true;
  };
  const Damage damages[] = {
      {"an interval inside a strip cut short", cutInterval},
      {"an interval's data turned into nonsense",
       [&] {
         std::string garbled = whole;
         for (size_t i = markers[30] + 2; i < markers[31]; i += 3) garbled[i] = char(0x5A);
         return garbled;
       }()},
      {"a restart marker of the wrong number", wrongNumber},
      {"bytes before a restart marker inside a strip", withBytesBefore(inside, "\x12\x34"), false},
      {"the end marker missing", noEnd},
      {"the last interval cut short", lastRowCut},
      {"eight intervals gone inside the picture", eightIntervalsGone},
      {"bytes behind the end marker", whole + "trailing bytes"},
  };
  TempFolder folder;
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    folder.write("damaged.jpg", damage.bytes);
    const std::string path = folder.file("damaged.jpg");
    const Reading one = readWithThreads(path, "1");
    const Reading many = readWithThreads(path, "4");
    EXPECT_EQ(many.refusal, one.refusal);
    if (damage.sameWords) {
      EXPECT_EQ(many.warnings, one.warnings);
    }
    if (one.refusal.empty()) {
      EXPECT_EQ(many.raster.rows, one.raster.rows);
    }
  }
}

// ---------------------------------------------------------------------------
// The converter program and kantero

RunResult convertWithThreads(const std::string& input, const std::string& output,
                             const std::optional<std::string>& threads,
                             const std::optional<std::string>& colourSpace = std::nullopt) {
  testing::RunOptions options;
  options.environment["KANTERO_THREADS"] = threads;
  options.environment["KANTERO_COLOURSPACE"] = colourSpace;
  return testing::runProgram(testing::binFolder() + "/JPG_ZUNO.EXE", {"KANTERO", input, output},
                             options);
}

TEST(JpegStrips, WriteTheKnpPictureAndPrintTheBytesOfOneThread) {
  TempFolder folder;
  for (const Case& c : jpegTable()) {
    SCOPED_TRACE(c.name);
    folder.write("picture.jpg", encodeJpeg(c.recipe));
    const std::string input = folder.file("picture.jpg");
    for (const char* colourSpace : {"0", "1"}) {
      SCOPED_TRACE(std::string("KANTERO_COLOURSPACE=") + colourSpace);
      const RunResult one = convertWithThreads(input, folder.file("one.knp"), "1", colourSpace);
      ASSERT_EQ(one.exitCode, 0) << testing::describeRun(one);
      // Unset: as many threads as the machine has.
      const RunResult many =
          convertWithThreads(input, folder.file("many.knp"), std::nullopt, colourSpace);
      ASSERT_EQ(many.exitCode, 0) << testing::describeRun(many);
      EXPECT_EQ(many.err, one.err);
      EXPECT_TRUE(folder.read("many.knp") == folder.read("one.knp"));
    }
  }
  // The page printed from a JPEG, by error diffusion, on one thread and on
  // four.
  for (const Case& c : jpegTable()) {
    if (!c.inStrips) continue;
    SCOPED_TRACE(c.name);
    folder.write("PIC.JPG", encodeJpeg(c.recipe));
    std::string printed[2];
    const char* caps[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
      testing::RunOptions options = testing::kanteroOptions(
          folder.path(), folder.file(std::string("printer") + caps[k] + ".prn"), folder.path());
      options.environment["KANTERO_THREADS"] = caps[k];
      const RunResult r =
          testing::runProgram(testing::kanteroProgram(), {"-d4", "PIC.JPG"}, options);
      ASSERT_EQ(r.exitCode, 0) << testing::describeRun(r);
      printed[k] = folder.read(std::string("printer") + caps[k] + ".prn");
    }
    EXPECT_FALSE(printed[0].empty());
    EXPECT_TRUE(printed[0] == printed[1]) << "the printed bytes differ";
  }
}

TEST(JpegStrips, SayWhenKanteroThreadsIsNoCountAndDecodeAnyway) {
  TempFolder folder;
  JpegRecipe recipe;
  recipe.restartRows = 1;
  folder.write("picture.jpg", encodeJpeg(recipe));
  const RunResult one = convertWithThreads(folder.file("picture.jpg"), folder.file("one.knp"), "1");
  ASSERT_EQ(one.exitCode, 0) << testing::describeRun(one);
  for (const char* value : {"many", "0", "-2", "4x", "99999999999999999999"}) {
    SCOPED_TRACE(value);
    const RunResult r =
        convertWithThreads(folder.file("picture.jpg"), folder.file("out.knp"), value);
    EXPECT_EQ(r.exitCode, 0) << testing::describeRun(r);
    EXPECT_NE(r.err.find(std::string("warning: KANTERO_THREADS is \"") + value +
                         "\", not a whole number of at least 1"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(folder.read("out.knp") == folder.read("one.knp"));
  }
}

// A large picture decoding on two threads, so that there is time to kill
// the converter while its strips are on the way.
std::string largeRestartJpeg() {
  JpegRecipe recipe;
  recipe.width = 4000;
  recipe.height = 3000;
  recipe.sampling = {{2, 2}, {1, 1}, {1, 1}};
  recipe.restartRows = 1;
  return encodeJpeg(recipe);
}

bool hasKnpMark(const std::string& bytes) { return bytes.compare(0, 6, "ZORVIK") == 0; }

// The threads of a running process (1 while it decodes on its own), 0 once
// it has gone.
int threadsOf(pid_t pid) {
  try {
    return int(testing::folderEntries("/proc/" + std::to_string(pid) + "/task").size());
  } catch (...) {
    return 0;
  }
}

// Waits until the process runs more than one thread: it is decoding in
// strips. False when it ended first or the limit passed.
bool waitForStrips(pid_t pid, testing::RunningProgram& program) {
  const double deadline = testing::monotonicSeconds() + 20;
  while (testing::monotonicSeconds() < deadline && program.running()) {
    if (threadsOf(pid) > 1) return true;
  }
  return false;
}

// Killed while its threads decode: what it leaves is no KNP picture (it
// lacks the mark the header gets last), so nothing can print it.
TEST(JpegStrips, AConverterKilledMidPictureLeavesNoPicture) {
  TempFolder folder;
  folder.write("big.jpg", largeRestartJpeg());
  int killedMidway = 0;
  for (int attempt = 0; attempt < 10 && killedMidway < 3; ++attempt) {
    const std::string output = folder.file("out" + std::to_string(attempt) + ".knp");
    testing::RunOptions options;
    options.environment["KANTERO_THREADS"] = "2";
    testing::RunningProgram converter(testing::binFolder() + "/JPG_ZUNO.EXE",
                                      {"KANTERO", folder.file("big.jpg"), output}, options);
    if (!waitForStrips(converter.pid(), converter)) continue;
    converter.signal(SIGKILL);
    const RunResult r = converter.finish(20);
    ASSERT_EQ(r.signal, SIGKILL) << testing::describeRun(r);
    ++killedMidway;
    EXPECT_FALSE(hasKnpMark(folder.read("out" + std::to_string(attempt) + ".knp")))
        << "a killed converter left a whole-looking picture";
  }
  EXPECT_GT(killedMidway, 0) << "the converter never decoded in strips long enough to be killed";
}

// The same through kantero: a stand-in converter beside a copy of kantero
// runs the real one and says who it is; the real one is killed while its
// threads decode. kantero prints nothing and leaves no temporary folder.
TEST(JpegStrips, KanteroPrintsNothingWhenTheConverterIsKilledMidPicture) {
  TempFolder folder;
  ::mkdir(folder.file("app").c_str(), 0755);
  ::mkdir(folder.file("tmp").c_str(), 0755);
  folder.write("app/kantero", testing::readFile(testing::kanteroProgram()));
  ::chmod(folder.file("app/kantero").c_str(), 0755);
  folder.write("app/JPG_ZUNO.EXE",
               "#!/bin/sh\n\"$REAL_CONVERTER\" \"$@\" &\n"
               "echo $! > \"$PID_FILE.part\" && mv \"$PID_FILE.part\" \"$PID_FILE\"\n"
               "wait $!\n");
  ::chmod(folder.file("app/JPG_ZUNO.EXE").c_str(), 0755);
  folder.write("PIC.JPG", largeRestartJpeg());
  int killedMidway = 0;
  for (int attempt = 0; attempt < 10 && killedMidway < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ::unlink(folder.file("converter.pid").c_str());
    testing::RunOptions options =
        testing::kanteroOptions(folder.path(), folder.file("printer.prn"), folder.file("tmp"));
    options.environment["PATH"] = "/usr/bin:/bin";
    options.environment["KANTERO_THREADS"] = "2";
    options.environment["REAL_CONVERTER"] = testing::binFolder() + "/JPG_ZUNO.EXE";
    options.environment["PID_FILE"] = folder.file("converter.pid");
    testing::RunningProgram program(folder.file("app/kantero"), {"-d4", "PIC.JPG"}, options);
    const double deadline = testing::monotonicSeconds() + 20;
    while (!folder.exists("converter.pid") && testing::monotonicSeconds() < deadline) {
      testing::pauseMilliseconds(1);
    }
    std::string pidText = folder.read("converter.pid");
    ASSERT_FALSE(pidText.empty()) << "the converter never started: " << program.out();
    const pid_t converter = pid_t(std::stol(pidText));
    const bool decoding = waitForStrips(converter, program);
    if (decoding) {
      ::kill(converter, SIGKILL);
      ++killedMidway;
    }
    const RunResult r = program.finish(30);
    if (!decoding) continue;
    EXPECT_NE(r.exitCode, 0) << testing::describeRun(r);
    EXPECT_FALSE(folder.exists("printer.prn")) << "a page was printed from a killed converter";
    EXPECT_TRUE(testing::folderEntries(folder.file("tmp")).empty())
        << "the temporary folder stays behind";
  }
  EXPECT_GT(killedMidway, 0) << "the converter never decoded in strips long enough to be killed";
}

}  // namespace
}  // namespace kantero::convert
