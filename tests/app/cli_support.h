// Shared pieces of the end-to-end tests of kantero.
//
// Job runs the built kantero as a user would: in a private folder of its own,
// with LC_ALL chosen for Shift-JIS or UTF-8 output, KANTERO_PRINTER naming a
// file of that folder and TMP naming a second folder inside it. The result
// carries the screen bytes, the exit code and the printer bytes.
//
// Beside it lives a small model of what the program has to produce, written
// from the program's description and not from its code: the screen texts, the
// paper table, page layout, grey formulas, level tables, the three dither
// matrices, error diffusion, PackBits and the printer commands. The tests
// build whole expected printer streams and screens from it, and a stream
// parser lets them check properties of a stream without the model.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/reference_halftone.h"
#include "support/temp_folder.h"

namespace kantero::cli {

using kantero::testing::builtInMatrix;
using kantero::testing::Bytes;
using kantero::testing::kBayer;
using kantero::testing::kKnuth;
using kantero::testing::kSpiral;
using kantero::testing::Matrix;
using kantero::testing::packBits;
using kantero::testing::ReferenceHalftoner;
using kantero::testing::RunOptions;
using kantero::testing::RunResult;
using kantero::testing::TempFolder;

// ---------------------------------------------------------------------------
// Screen texts

enum class Charset { kShiftJis, kUtf8 };

inline const char* charsetName(Charset c) { return c == Charset::kShiftJis ? "ShiftJis" : "Utf8"; }

// The text (UTF-8 in the test source) as the program shows it under the
// charset: unchanged for UTF-8, converted to code page 932 for Shift-JIS.
inline std::string say(Charset charset, const std::string& utf8) {
  if (charset == Charset::kUtf8) return utf8;
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error("text not in CP932: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

inline const std::string kBanner = "ZOR-VIK graphics controler for PC-9801 Ver 1.00\n";

inline const std::string kUsageUtf8 =
    "使用法 : KANTERO [options] filename\n"
    "options:  -p数値 = 用紙サイズ    [ 0:A4, 3:B5, 5:葉書縦, 6:葉書横 ] (   0)\n"
    "(省略値)  -x数値 = 印字横ドット数         [ 0:用紙全域, 1 ～ 2500 ] (   0)\n"
    "          -y数値 = 印字縦ドット数         [ 0:用紙全域, 1 ～ 3800 ] (   0)\n"
    "          -g数値 = 濃度補正テーブル番号   [ 0:外部, 1:暗 ～ 10:明 ] (   3)\n"
    "          -d数値 = ディザーパターン   [ 0:外部, 1:Knuth, 2:Spiral ]       \n"
    "                                      [ 3:Bayer, 4:誤差拡散 ]       (   1)\n"
    "          -s数値 = 色空間                         [ 0:NTSC, 1:HSV ] (   0)\n"
    "          -o数値[,数値] = 印字オフセット  { 横ｵﾌｾｯﾄ[,縦ｵﾌｾｯﾄ] }           \n"
    "                                  [ -1:ｾﾝﾀﾘﾝｸﾞする, 0 ～ 用紙ｻｲｽﾞ ] (-1,0)\n";

inline std::string usage(Charset c) { return say(c, kUsageUtf8); }

// The printer prompt, shown before the wait and blanked out once the printer
// answered.
inline std::string prompt(Charset c) {
  return say(c, "\rプリンターの電源を入れてください。") + "\r" + std::string(34, ' ') + "\r";
}

inline std::string line(Charset c, const std::string& utf8) { return say(c, utf8) + "\n"; }

inline std::string finished(Charset c) { return line(c, "印刷は終了しました。"); }

// The parameter error; the argument goes in as the bytes given.
inline std::string parameterError(Charset c, const std::string& argument) {
  return say(c, "パラメタ（") + argument + say(c, "）の指定が間違っています．\n");
}

inline std::string unfamiliarFormat(Charset c, const std::string& name) {
  return say(c, "未知のファイルフォーマットです(") + name + say(c, ")。\n");
}

inline std::string progress(int done, int total) {
  char text[32];
  std::snprintf(text, sizeof text, "%3d/%3d\r", done, total);
  return text;
}

// Message lines used by several files.
namespace msg {
inline const char* const kNoFileName = "ファイル名が指定されてません。";
inline const char* const kFalOpen = "ＦＡＬファイルをオープンできません。";
inline const char* const kFalRead = "ＦＡＬファイルを読み込めません。";
inline const char* const kFalBad = "ＦＡＬファイルが正しく有りません。";
inline const char* const kQ0Open = "入力Ｑ０ファイルをオープンできません。";
inline const char* const kQ0Ended = "入力Ｑ０ファイルが途中で終りました。";
inline const char* const kTempOpen = "テンポラリーファイルをオープンできません。";
inline const char* const kTempRead = "テンポラリーファイルを読み込めません。";
inline const char* const kTempBad = "テンポラリーファイルの内容が異常です。";
inline const char* const kTempEnded = "テンポラリーファイルが途中で終りました。";
inline const char* const kDitherOpen = "ディザーファイルをオープンできません。";
inline const char* const kDitherBad = "ディザーファイルが正しく有りません。";
inline const char* const kGammaOpen = "ガンマーファイルをオープンできません。";
inline const char* const kGammaBad = "ガンマーファイルが正しく有りません。";
inline const char* const kNotAllTaken = "全部、出力出来なかったの ;_;";
}  // namespace msg

// ---------------------------------------------------------------------------
// Running the program

inline std::string kanteroProgram() { return kantero::testing::binFolder() + "/kantero"; }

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
  std::vector<std::string> tmpEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmpFolder())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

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
  // that would pass it fails (SIGXFSZ ignored, so it fails with EFBIG), as a
  // printer that stops taking bytes.
  std::optional<long> printerByteLimit;

  Outcome run(const std::vector<std::string>& arguments) const {
    unlink(printerPath().c_str());
    RunOptions options;
    options.workingFolder = path();
    options.timeLimitSeconds = timeLimitSeconds;
    options.environment["LC_ALL"] = charset_ == Charset::kShiftJis ? "C" : "C.UTF-8";
    options.environment["KANTERO_PRINTER"] = printerPath();
    options.environment["TMP"] = tmpFolder();
    for (const auto& [name, value] : environment_) options.environment[name] = value;
    Outcome outcome;
    if (printerByteLimit) {
      const std::string prlimit =
          access("/usr/bin/prlimit", X_OK) == 0 ? "/usr/bin/prlimit" : "prlimit";
      std::vector<std::string> wrapped = {"-c",
                                          "trap '' XFSZ; exec " + prlimit +
                                              " --fsize=" + std::to_string(*printerByteLimit) +
                                              " -- \"$0\" \"$@\"",
                                          program};
      wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
      outcome.result = kantero::testing::runProgram("/bin/sh", wrapped, options);
    } else {
      outcome.result = kantero::testing::runProgram(program, arguments, options);
    }
    outcome.printerCreated = access(printerPath().c_str(), F_OK) == 0;
    if (outcome.printerCreated) outcome.printer = kantero::testing::readFile(printerPath());
    return outcome;
  }

  // Screen texts in this job's charset.
  std::string say(const std::string& utf8) const { return cli::say(charset_, utf8); }
  std::string line(const std::string& utf8) const { return cli::line(charset_, utf8); }
  std::string prompt() const { return cli::prompt(charset_); }
  std::string finished() const { return cli::finished(charset_); }
  std::string usage() const { return cli::usage(charset_); }
  std::string parameterError(const std::string& argument) const {
    return cli::parameterError(charset_, argument);
  }

 private:
  TempFolder folder_;
  Charset charset_;
  std::map<std::string, std::optional<std::string>> environment_;
};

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
  std::string s = "exit " + std::to_string(o.result.exitCode);
  if (o.result.signal != 0) s += ", signal " + std::to_string(o.result.signal);
  if (o.result.timedOut) s += ", timed out";
  s += ", printer " + (o.printerCreated ? std::to_string(o.printer.size()) + " bytes" : "absent");
  std::string out =
      o.result.out.size() > 600 ? o.result.out.substr(o.result.out.size() - 600) : o.result.out;
  return s + "\nstdout (end): " + out + "\nstderr: " + o.result.err;
}

// ---------------------------------------------------------------------------
// Picture files

inline std::string le16(int v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(v & 0xFF);
  s[1] = static_cast<char>((v >> 8) & 0xFF);
  return s;
}

inline std::string knpHeader(int width, int height, int kind, const std::string& magic = "ZORVIK") {
  return magic + le16(width) + le16(height) + le16(kind);
}

inline std::string bytesOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline std::string knpGrey(int width, int height, const Bytes& pixels) {
  return knpHeader(width, height, 8) + bytesOf(pixels);
}

// palette: 768 bytes, entry n at 3n.
inline std::string knpPalette(int width, int height, const Bytes& palette, const Bytes& pixels) {
  return knpHeader(width, height, 0) + bytesOf(palette) + bytesOf(pixels);
}

// ---------------------------------------------------------------------------
// The model: paper, layout, grey, levels, halftoning, PackBits

struct Paper {
  int width, height;
};
inline constexpr Paper kPapers[7] = {{2400, 3100}, {2500, 2900}, {2500, 3800}, {2000, 2600},
                                     {2500, 800},  {1100, 1300}, {1600, 800}};

struct Layout {
  int width = 0, height = 0, offsetX = 0, offsetY = 0;
  std::vector<int> columns, rows;  // output column/row -> source column/row
};

// Fits a sw x sh picture: w, h the -x and -y values (0 when not given).
inline Layout layOut(int sw, int sh, int w, int h, int paper, int ox, int oy) {
  const int64_t pw = kPapers[paper].width, ph = kPapers[paper].height;
  int64_t W = w, H = h;
  if (W == 0 && H == 0) {
    W = pw;
    int64_t q = (int64_t{sh} * pw) / sw;
    if (q <= ph) {
      H = q;
      if (oy < 0) oy = static_cast<int>((ph - H) / 2);
    } else {
      H = ph;
      W = (int64_t{sw} * ph) / sh;
      if (ox < 0) ox = static_cast<int>((pw - W) / 2);
    }
  } else if (H == 0) {
    H = (int64_t{sh} * W) / sw;
  } else if (W == 0) {
    W = (int64_t{sw} * H) / sh;
  } else if (int64_t{sw} * H > int64_t{sh} * W) {
    H = (int64_t{sh} * W) / sw;
  } else {
    W = (int64_t{sw} * H) / sh;
  }
  Layout l;
  l.width = static_cast<int>(W);
  l.height = static_cast<int>(H);
  l.offsetX = ox < 0 ? 0 : ox;
  l.offsetY = oy < 0 ? 0 : oy;
  for (int64_t i = 0; i < W; ++i) l.columns.push_back(static_cast<int>((sw * i) / W));
  for (int64_t i = 0; i < H; ++i) l.rows.push_back(static_cast<int>((sh * i) / H));
  return l;
}

inline int ntscGrey(int r, int g, int b) { return (3 * r + 6 * g + b + 5) / 10; }
inline int hsvGrey(int r, int g, int b) { return (r + g + b + 1) / 3; }
inline int toGrey(int r, int g, int b, int colourSpace) {
  return colourSpace == 0 ? ntscGrey(r, g, b) : hsvGrey(r, g, b);
}

using LevelTable = std::array<int, 256>;

inline constexpr int kCurvesA[10][6] = {
    {0, 51, 102, 153, 204, 255},  {0, 56, 112, 163, 209, 255},  {3, 60, 115, 165, 210, 255},
    {3, 65, 125, 175, 215, 255},  {10, 70, 130, 180, 220, 255}, {20, 75, 130, 180, 220, 255},
    {30, 80, 130, 180, 220, 255}, {40, 90, 135, 180, 220, 255}, {50, 95, 140, 185, 220, 255},
    {80, 115, 150, 185, 220, 255}};
inline constexpr int kCurvesB[10][6] = {
    {0, 51, 102, 153, 204, 255},    {25, 71, 117, 163, 209, 255},   {50, 91, 132, 173, 214, 255},
    {70, 105, 145, 185, 220, 255},  {80, 125, 165, 195, 225, 255},  {90, 130, 170, 200, 230, 255},
    {100, 140, 180, 210, 235, 255}, {110, 150, 185, 215, 235, 255}, {120, 160, 190, 215, 235, 255},
    {140, 170, 195, 215, 235, 255}};

// The level table of built-in curve 1..10 for halftoning method 0..4.
inline LevelTable builtInLevels(int curve, int method) {
  const int* k = (method <= 2 ? kCurvesA : kCurvesB)[curve - 1];
  LevelTable t{};
  for (int s = 0; s < 5; ++s) {
    for (int j = 0; j <= 50; ++j) {
      int c = ((51 - j) * k[s] + j * k[s + 1]) / 51;
      t[51 * s + j] = (c * 65) / 256;
    }
  }
  t[255] = 64;
  return t;
}

// The level table of an external density file of 256 raw numbers.
inline LevelTable externalLevels(const std::array<int, 256>& raw) {
  LevelTable t{};
  for (int i = 0; i < 256; ++i) t[i] = (raw[i] * 65) / 256;
  return t;
}

// ---------------------------------------------------------------------------
// Printer commands

inline const std::string kReset = "\x1b\x40";
inline const std::string kEject = "\x1b\x19\x52";
inline const std::string kCompression = std::string("\x1b\x5f\x4d\x02", 4);
inline const std::string kLineEnd = "\x1b\x5f\x43";

inline std::string verticalOffset(int rows) { return "\x1b\x5f\x59" + le16(rows); }
inline std::string horizontalOffset(int dots) {
  return "\x1b\x5f\x24" + le16(dots) + std::string("\x1b\x5f\x41\x01", 4);
}
inline std::string dataCommand(const std::string& data) {
  return "\x1b\x5f\x57" + le16(static_cast<int>(data.size())) + data;
}
// One compressed raster line.
inline std::string rasterLine(int offsetX, const Bytes& dots) {
  return (offsetX > 0 ? horizontalOffset(offsetX) : "") + kCompression +
         dataCommand(packBits(dots)) + kLineEnd;
}

// ---------------------------------------------------------------------------
// Expected results of a picture page

// A picture as grey values 0..255 per pixel, top row first.
struct GreyPicture {
  int width = 0, height = 0;
  Bytes grey;
  int rowsInFile = -1;  // complete rows the file holds; -1: all of them
};

inline GreyPicture greyPicture(int width, int height, const Bytes& grey) {
  return GreyPicture{width, height, grey, -1};
}

// RGB pixels (3 bytes each) seen through the grey formula.
inline GreyPicture rgbPicture(int width, int height, const Bytes& rgb, int colourSpace) {
  GreyPicture p{width, height, {}, -1};
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    p.grey.push_back(static_cast<uint8_t>(toGrey(rgb[i], rgb[i + 1], rgb[i + 2], colourSpace)));
  }
  return p;
}

struct PageSettings {
  int paper = 0, x = 0, y = 0, method = 1, curve = 3, offsetX = -1, offsetY = 0;
  std::optional<Matrix> matrix;                 // -d0: the user's matrix
  std::optional<std::array<int, 256>> density;  // -g0: the user's raw numbers
};

struct Expected {
  std::string printer;
  std::string screen;  // everything after the banner and the printer prompt
  int exitCode = 0;
};

// What a page of the picture gives. endedMessage is the source's end-of-file
// message, used when the file holds fewer rows than the page needs.
inline Expected expectPage(const GreyPicture& picture, const PageSettings& s, Charset charset,
                           const std::string& endedMessage = msg::kQ0Ended) {
  Layout l = layOut(picture.width, picture.height, s.x, s.y, s.paper, s.offsetX, s.offsetY);
  LevelTable levels =
      s.density ? externalLevels(*s.density) : builtInLevels(s.curve == 0 ? 3 : s.curve, s.method);
  ReferenceHalftoner halftoner(s.method, s.matrix ? *s.matrix : builtInMatrix(s.method));
  const int rowsInFile = picture.rowsInFile < 0 ? picture.height : picture.rowsInFile;
  Expected e;
  e.printer = kReset;
  if (l.offsetY > 0) e.printer += verticalOffset(l.offsetY);
  for (int i = 0; i < l.height; ++i) {
    const int source = l.rows[i];
    if (source >= rowsInFile) {
      e.screen += line(charset, endedMessage);
      e.exitCode = 3;
      return e;
    }
    Bytes line(l.width);
    for (int x = 0; x < l.width; ++x) {
      line[x] = static_cast<uint8_t>(levels[picture.grey[source * picture.width + l.columns[x]]]);
    }
    e.screen += progress(source + 1, picture.height);
    e.printer += rasterLine(l.offsetX, halftoner.next(line));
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

inline std::string uncompressedRow(const Bytes& dots) { return dataCommand(bytesOf(dots)); }

inline std::string expectGridPage(int paper) {
  const int w = kPapers[paper].width, h = kPapers[paper].height, n = (w + 7) / 8;
  Bytes tick(n, 0), black(n, 0xFF);
  for (int x = 0; x < w; x += 100) tick[x / 8] |= 0x80 >> (x % 8);
  const std::string tickBlock = uncompressedRow(tick) + kLineEnd;
  const std::string blackBlock = uncompressedRow(black) + kLineEnd;
  std::string s = kReset;
  for (int r = 0; r < h; ++r) s += r % 100 == 0 ? blackBlock : tickBlock;
  return s + kEject;
}

// The levels of the grey ramp, 1602 entries.
inline Bytes rampLevels() {
  Bytes levels(1602);
  levels[0] = 64;
  for (int k = 1; k <= 1600; ++k) levels[k] = static_cast<uint8_t>((65 * (k - 1)) / 1600);
  levels[1601] = 64;
  return levels;
}

inline std::string expectRampPage(int method, const Matrix& matrix) {
  Bytes tick(201, 0);
  for (int x = 1; x <= 1601; x += 100) tick[x / 8] |= 0x80 >> (x % 8);
  std::string s = kReset;
  for (int r = 0; r < 96; ++r) s += uncompressedRow(tick) + kLineEnd;
  ReferenceHalftoner halftoner(method, matrix);
  const Bytes levels = rampLevels();
  for (int r = 0; r < 480; ++r) {
    s += kCompression + dataCommand(packBits(halftoner.next(levels))) + kLineEnd + kLineEnd;
  }
  return s + kEject;
}

// ---------------------------------------------------------------------------
// Reading a printer stream back

struct Command {
  enum Kind {
    kReset,
    kEject,
    kVertical,
    kHorizontal,
    kHorizontalSecond,
    kCompression,
    kData,
    kLine
  };
  Kind kind;
  int value = 0;     // offset or data length
  std::string data;  // data command bytes, as sent
};

// Splits a stream into commands; error names the first byte that starts no
// known command.
struct ParsedStream {
  std::vector<Command> commands;
  std::string error;
};

inline ParsedStream parseStream(const std::string& s) {
  ParsedStream p;
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  auto fail = [&](const std::string& why) {
    p.error = why + " at byte " + std::to_string(i);
    return p;
  };
  while (i < s.size()) {
    if (at(i) != 0x1B || i + 1 >= s.size()) return fail("not a command");
    if (at(i + 1) == 0x40) {
      p.commands.push_back({Command::kReset});
      i += 2;
      continue;
    }
    if (at(i + 1) == 0x19) {
      if (i + 2 >= s.size() || at(i + 2) != 0x52) return fail("bad eject");
      p.commands.push_back({Command::kEject});
      i += 3;
      continue;
    }
    if (at(i + 1) != 0x5F || i + 2 >= s.size()) return fail("unknown command");
    const uint8_t c = at(i + 2);
    auto word = [&](size_t k) { return at(k) | (at(k + 1) << 8); };
    if (c == 0x43) {
      p.commands.push_back({Command::kLine});
      i += 3;
    } else if ((c == 0x59 || c == 0x24 || c == 0x57) && i + 4 < s.size()) {
      int v = word(i + 3);
      if (c == 0x57) {
        if (i + 5 + v > s.size()) return fail("data beyond the end");
        p.commands.push_back({Command::kData, v, s.substr(i + 5, v)});
        i += 5 + v;
      } else {
        p.commands.push_back({c == 0x59 ? Command::kVertical : Command::kHorizontal, v});
        i += 5;
      }
    } else if (c == 0x41 && i + 3 < s.size() && at(i + 3) == 0x01) {
      p.commands.push_back({Command::kHorizontalSecond});
      i += 4;
    } else if (c == 0x4D && i + 3 < s.size() && at(i + 3) == 0x02) {
      p.commands.push_back({Command::kCompression});
      i += 4;
    } else {
      return fail("unknown command");
    }
  }
  return p;
}

// Undoes PackBits; nullopt when the data is not well formed.
inline std::optional<Bytes> unpackBits(const std::string& data) {
  Bytes out;
  size_t i = 0;
  while (i < data.size()) {
    int h = static_cast<int8_t>(data[i++]);
    if (h >= 0) {
      if (i + h + 1 > data.size()) return std::nullopt;
      out.insert(out.end(), data.begin() + i, data.begin() + i + h + 1);
      i += h + 1;
    } else if (h >= -127) {
      if (i >= data.size()) return std::nullopt;
      out.insert(out.end(), 1 - h, static_cast<uint8_t>(data[i++]));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// A page read back: one entry per line command, with the dots of the data
// command before it (unpacked when compression mode is on).
struct PrintedRow {
  int offsetX = 0;
  Bytes dots;
};
struct PrintedPage {
  std::string error;
  int resets = 0, ejects = 0, verticalOffset = -1;
  std::vector<PrintedRow> rows;  // rows ended by a line command
  int emptyLines = 0;            // line commands with no data command before them
};

inline PrintedPage readPage(const std::string& stream) {
  PrintedPage page;
  ParsedStream p = parseStream(stream);
  page.error = p.error;
  bool compressed = false, pending = false;
  PrintedRow row;
  for (const Command& c : p.commands) {
    switch (c.kind) {
      case Command::kReset:
        ++page.resets;
        compressed = false;  // a reset printer reads data as plain dots
        break;
      case Command::kEject: ++page.ejects; break;
      case Command::kVertical: page.verticalOffset = c.value; break;
      case Command::kHorizontal: row.offsetX = c.value; break;
      case Command::kHorizontalSecond: break;
      case Command::kCompression: compressed = true; break;
      case Command::kData: {
        if (compressed) {
          auto dots = unpackBits(c.data);
          if (!dots) {
            page.error = "bad PackBits data";
            return page;
          }
          row.dots = *dots;
        } else {
          row.dots = Bytes(c.data.begin(), c.data.end());
        }
        pending = true;
        break;
      }
      case Command::kLine:
        if (pending) {
          page.rows.push_back(row);
          row = PrintedRow{};
          pending = false;
        } else {
          ++page.emptyLines;
        }
        break;
    }
  }
  return page;
}

inline bool dotAt(const Bytes& dots, int x) {
  return x / 8 < static_cast<int>(dots.size()) && (dots[x / 8] & (0x80 >> (x % 8))) != 0;
}

inline int inkedDots(const Bytes& dots) {
  int n = 0;
  for (uint8_t b : dots) n += __builtin_popcount(b);
  return n;
}

}  // namespace kantero::cli
