// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the end-to-end tests of kantero.
//
// Job runs the built kantero as a user would: in a private folder of its own,
// with LC_ALL chosen for Shift-JIS or UTF-8 output, KANTERO_PRINTER naming a
// file of that folder and TMP naming a second folder inside it. The result
// carries the screen bytes, the exit code and the printer bytes.
//
// expectPage builds the whole screen and printer stream of a picture page
// from what each test states: the print size and offsets it worked out by
// hand, and its picture as the level of each pixel (from the hand-worked
// tables of app/swatches.h). The rest is kantero's documented behaviour,
// written plainly: each output dot takes the source pixel that
// nearest-neighbour sampling by truncation names, the reference halftoner
// and PackBits of tests/support make the dots and the packed rows, and the
// commands of doc/printer-stream.md carry them. The tests' stream reader
// (support/printed_stream.h) lets them check properties of a stream
// without building it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/swatches.h"
#include "support/bytes.h"
#include "support/pictures.h"
#include "support/printed_stream.h"
#include "support/printer_commands.h"
#include "support/process.h"
#include "support/reference_halftone.h"
#include "support/screen_texts.h"
#include "support/temp_folder.h"

namespace kantero::cli {

namespace msg = kantero::testing::msg;
using kantero::testing::builtInMatrix;
using kantero::testing::Bytes;
using kantero::testing::bytesOf;
using kantero::testing::Charset;
using kantero::testing::charsetName;
using kantero::testing::dataCommand;
using kantero::testing::describeRun;
using kantero::testing::finished;
using kantero::testing::horizontalOffset;
using kantero::testing::kanteroOptions;
using kantero::testing::kanteroProgram;
using kantero::testing::kBanner;
using kantero::testing::kBayer;
using kantero::testing::kCompression;
using kantero::testing::kEject;
using kantero::testing::kKnuth;
using kantero::testing::kLineEnd;
using kantero::testing::knpGrey;
using kantero::testing::knpHeader;
using kantero::testing::knpPalette;
using kantero::testing::kPrompt;
using kantero::testing::kReset;
using kantero::testing::kSpiral;
using kantero::testing::line;
using kantero::testing::localeOf;
using kantero::testing::Matrix;
using kantero::testing::packBits;
using kantero::testing::parameterError;
using kantero::testing::plainRow;
using kantero::testing::progress;
using kantero::testing::prompt;
using kantero::testing::rasterLine;
using kantero::testing::readFile;
using kantero::testing::ReferenceHalftoner;
using kantero::testing::RunOptions;
using kantero::testing::runProgram;
using kantero::testing::RunResult;
using kantero::testing::sizeFile;
using kantero::testing::TempFolder;
using kantero::testing::unfamiliarFormat;
using kantero::testing::usage;
using kantero::testing::verticalOffset;

// ---------------------------------------------------------------------------
// Running the program

struct Outcome {
  RunResult result;
  bool printerCreated = false;
  std::string printer;  // the bytes the printer file received
};

// One test's folder, environment and runs of kantero.
class Job {
 public:
  explicit Job(Charset charset = Charset::kUtf8) : charset_(charset) {
    mkdir(tmpFolder().c_str(), 0700);
  }

  const std::string& path() const { return folder_.path(); }
  std::string file(const std::string& name) const { return folder_.file(name); }
  std::string tmpFolder() const { return folder_.file("tmp"); }
  std::string printerPath() const { return folder_.file("printer.out"); }
  Charset charset() const { return charset_; }
  void write(const std::string& name, const std::string& bytes) const {
    folder_.write(name, bytes);
  }
  bool exists(const std::string& name) const { return folder_.exists(name); }
  std::string read(const std::string& name) const { return folder_.read(name); }

  // A shell script, made executable.
  void script(const std::string& name, const std::string& body) const {
    folder_.write(name, "#!/bin/sh\n" + body);
    chmod(file(name).c_str(), 0755);
  }

  // Names in the folder tmp/ after a run.
  std::vector<std::string> tmpEntries() const { return testing::folderEntries(tmpFolder()); }

  // Sets (or with nullopt removes) an environment variable for every run.
  void set(const std::string& name, std::optional<std::string> value) {
    environment_[name] = std::move(value);
  }

  // Runs a copy of kantero kept in the folder app/ of this job, so that no
  // converter lies beside it, with PATH naming only the job's empty folder
  // path/.
  void useLoneProgram() {
    mkdir(file("app").c_str(), 0700);
    mkdir(file("path").c_str(), 0700);
    std::filesystem::copy_file(kanteroProgram(), file("app/kantero"),
                               std::filesystem::copy_options::overwrite_existing);
    chmod(file("app/kantero").c_str(), 0755);
    program = file("app/kantero");
    set("PATH", file("path"));
  }

  std::string program = kanteroProgram();
  double timeLimitSeconds = 60;
  // When set, the printer file cannot grow beyond this many bytes: the write
  // that would pass it fails with EFBIG, as a printer that stops taking
  // bytes.
  std::optional<long> printerByteLimit;

  Outcome run(const std::vector<std::string>& arguments) const {
    unlink(printerPath().c_str());
    RunOptions options = kanteroOptions(path(), printerPath(), tmpFolder());
    options.timeLimitSeconds = timeLimitSeconds;
    options.fileSizeLimit = printerByteLimit;
    options.environment["LC_ALL"] = localeOf(charset_);
    for (const auto& [name, value] : environment_) options.environment[name] = value;
    Outcome outcome;
    outcome.result = runProgram(program, arguments, options);
    outcome.printerCreated = access(printerPath().c_str(), F_OK) == 0;
    if (outcome.printerCreated) outcome.printer = readFile(printerPath());
    return outcome;
  }

  // Screen texts in this job's charset.
  std::string say(const std::string& utf8) const { return testing::say(charset_, utf8); }
  std::string line(const std::string& utf8) const { return testing::line(charset_, utf8); }
  std::string prompt() const { return testing::prompt(charset_); }
  std::string finished() const { return testing::finished(charset_); }
  std::string usage() const { return testing::usage(charset_); }
  std::string parameterError(const std::string& argument) const {
    return testing::parameterError(charset_, argument);
  }

 private:
  TempFolder folder_;
  Charset charset_;
  std::map<std::string, std::optional<std::string>> environment_;
};

// A file name that is "テスト" in Shift-JIS: bytes that kantero must show
// as given, in either charset.
inline const std::string kShiftJisName = "\x83\x65\x83\x58\x83\x67";

// The arguments as one line, for traces.
inline std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// Compares two byte strings and names the first difference, so that a large
// stream that goes wrong does not flood the log.
inline ::testing::AssertionResult sameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  auto hex = [](const std::string& s, size_t from) {
    std::string h;
    char b[4];
    for (size_t k = from; k < s.size() && k < from + 24; ++k) {
      std::snprintf(b, sizeof b, "%02X ", static_cast<uint8_t>(s[k]));
      h += b;
    }
    return h;
  };
  size_t from = i < 8 ? 0 : i - 8;
  return ::testing::AssertionFailure()
         << "sizes " << actual.size() << " and " << expected.size() << ", first difference at " << i
         << "\n  actual   from " << from << ": " << hex(actual, from) << "\n  expected from "
         << from << ": " << hex(expected, from);
}

// A readable account of a run for assertion messages.
inline std::string describe(const Outcome& o) {
  std::string printer =
      o.printerCreated ? std::to_string(o.printer.size()) + " bytes" : std::string("absent");
  RunResult shown = o.result;
  if (shown.out.size() > 600) shown.out = "..." + shown.out.substr(shown.out.size() - 600);
  return "printer " + printer + ", " + describeRun(shown);
}

// ---------------------------------------------------------------------------
// Expected results of a picture page

// A source picture as the level (0..64) that each pixel prints at, top row
// first.
struct LevelPicture {
  int width = 0, height = 0;
  Bytes levels;
  int rowsInFile = -1;  // complete rows the file holds; -1: all of them
};

// The picture of width x height greys, each looked up in the levels.
inline LevelPicture levelPicture(int width, int height, const Bytes& greys, const Levels& levels) {
  LevelPicture p{width, height, {}, -1};
  for (uint8_t grey : greys) p.levels.push_back(static_cast<uint8_t>(levelOf(levels, grey)));
  return p;
}

// The print size and the offsets of a page, worked out by hand.
struct PrintSize {
  int width = 0, height = 0, offsetX = 0, offsetY = 0;
};

struct PageSettings {
  PrintSize size;
  int method = 1;                // -d
  std::optional<Matrix> matrix;  // -d0: the user's matrix
};

struct Expected {
  std::string printer;
  std::string screen;  // everything after the banner and the printer prompt
  int exitCode = 0;
};

// What a page of the picture gives. endedMessage is the source's end-of-file
// message, used when the file holds fewer rows than the page needs.
inline Expected expectPage(const LevelPicture& picture, const PageSettings& s, Charset charset,
                           const std::string& endedMessage = msg::kQ0Ended) {
  const PrintSize& size = s.size;
  ReferenceHalftoner halftoner(s.method, s.matrix ? *s.matrix : builtInMatrix(s.method));
  const int rowsInFile = picture.rowsInFile < 0 ? picture.height : picture.rowsInFile;
  Expected e;
  e.printer = kReset;
  if (size.offsetY > 0) e.printer += verticalOffset(size.offsetY);
  for (int i = 0; i < size.height; ++i) {
    // Output row i shows source row height·i div H, output column x source
    // column width·x div W.
    const int source = static_cast<int>(int64_t{picture.height} * i / size.height);
    if (source >= rowsInFile) {
      e.screen += line(charset, endedMessage);
      e.exitCode = 3;
      return e;
    }
    Bytes levels(size.width);
    for (int x = 0; x < size.width; ++x) {
      const int column = static_cast<int>(int64_t{picture.width} * x / size.width);
      levels[x] = picture.levels[static_cast<size_t>(source) * picture.width + column];
    }
    e.screen += progress(source + 1, picture.height);
    e.printer += rasterLine(size.offsetX, halftoner.next(levels));
  }
  e.screen += finished(charset);
  e.printer += kEject;
  return e;
}

// A printer file is written whole or not at all: a run that fails leaves
// none (the job's printer file does not exist before a run).
inline void expectNoPrinterFile(const Outcome& o) {
  EXPECT_FALSE(o.printerCreated) << "a run that failed left a printer file of " << o.printer.size()
                                 << " bytes";
}

// Checks a picture run against what the page should give: exit code, the
// whole screen after the banner and prompt, and the whole printer stream,
// or no printer file at all when the run fails.
inline void checkRun(const Outcome& o, const Job& job, const Expected& e) {
  EXPECT_EQ(o.result.exitCode, e.exitCode) << describe(o);
  EXPECT_TRUE(sameBytes(o.result.out, kBanner + job.prompt() + e.screen)) << "screen";
  if (e.exitCode == 0) {
    EXPECT_TRUE(sameBytes(o.printer, e.printer)) << "printer";
  } else {
    expectNoPrinterFile(o);
  }
}

// ---------------------------------------------------------------------------
// Expected test pages

// The grid page of a paper of width x height dots: a black row every 100
// rows from row 0, between them rows with a dot every 100 columns from
// column 0, all sent as plain data.
inline std::string expectGridPage(int width, int height) {
  const int n = (width + 7) / 8;
  Bytes tick(n, 0), black(n, 0xFF);
  for (int x = 0; x < width; x += 100) tick[x / 8] |= 0x80 >> (x % 8);
  const std::string tickRow = plainRow(tick), blackRow = plainRow(black);
  std::string s = kReset;
  for (int r = 0; r < height; ++r) s += r % 100 == 0 ? blackRow : tickRow;
  return s + kEject;
}

// The levels of a ramp row, 1602 entries: white, then 1600 columns from
// level 0 up to 64 (column k of the ramp at 65·(k − 1) div 1600), then white.
inline Bytes rampLevels() {
  Bytes levels(1602);
  levels[0] = 64;
  for (int k = 1; k <= 1600; ++k) levels[k] = static_cast<uint8_t>((65 * (k - 1)) / 1600);
  levels[1601] = 64;
  return levels;
}

// The ramp page: 96 plain rows of marks every 100 dots from dot 1, then 480
// packed ramp rows halftoned by the method, each followed by an empty line.
inline std::string expectRampPage(int method, const Matrix& matrix) {
  Bytes tick(201, 0);
  for (int x = 1; x <= 1601; x += 100) tick[x / 8] |= 0x80 >> (x % 8);
  std::string s = kReset;
  for (int r = 0; r < 96; ++r) s += plainRow(tick);
  ReferenceHalftoner halftoner(method, matrix);
  const Bytes levels = rampLevels();
  for (int r = 0; r < 480; ++r) {
    s += kCompression + dataCommand(packBits(halftoner.next(levels))) + kLineEnd + kLineEnd;
  }
  return s + kEject;
}

// ---------------------------------------------------------------------------
// Reading a printer stream back (support/printed_stream.h)

using kantero::testing::Command;
using kantero::testing::ParsedStream;
using kantero::testing::parseStream;
using kantero::testing::PrintedPage;
using kantero::testing::PrintedRow;
using kantero::testing::readPage;
using kantero::testing::unpackBits;

inline bool dotAt(const Bytes& dots, int x) {
  return x / 8 < static_cast<int>(dots.size()) && (dots[x / 8] & (0x80 >> (x % 8))) != 0;
}

inline int inkedDots(const Bytes& dots) {
  int n = 0;
  for (uint8_t b : dots) n += __builtin_popcount(b);
  return n;
}

// The size and offsets of a page whose every dot is inked (a black picture
// with the default table and matrix), read from the stream: its rows, the
// dots of a row and the offset commands. Every row must carry the same width
// and offset.
struct PageShape {
  int width, height, offsetX, offsetY;
  bool operator==(const PageShape&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PageShape& s) {
  return os << s.width << " x " << s.height << " at (" << s.offsetX << ", " << s.offsetY << ")";
}

inline PageShape shapeOf(const std::string& stream) {
  PrintedPage page = readPage(stream);
  EXPECT_EQ(page.error, "");
  EXPECT_EQ(page.ejects, 1);
  PageShape s{0, static_cast<int>(page.rows.size()), 0,
              page.verticalOffset < 0 ? 0 : page.verticalOffset};
  if (!page.rows.empty()) {
    s.width = inkedDots(page.rows[0].dots);
    s.offsetX = page.rows[0].offsetX;
  }
  for (const PrintedRow& row : page.rows) {
    EXPECT_EQ(inkedDots(row.dots), s.width);
    EXPECT_EQ(static_cast<int>(row.dots.size()), (s.width + 7) / 8);
    EXPECT_EQ(row.offsetX, s.offsetX);
  }
  return s;
}

}  // namespace kantero::cli
