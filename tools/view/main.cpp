// kantero-view: shows the pages of a printer byte stream as PNG pictures.
//
// The stream is read for its summary, its page count and any error before
// anything is written, so that the file names follow from the number of
// pages and a stream that cannot be followed writes nothing unless the user
// asks for what was read. That reading keeps a copy of the first page: a
// picture of one page (kantero prints one page a run) is written from it,
// and only a stream of several pages is read once more to write them.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "page_png.h"
#include "stream_reader.h"

namespace kantero::view {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitCommandLine = 1;
constexpr int kExitFile = 2;
constexpr int kExitStream = 3;

struct Paper {
  int32_t width;
  int32_t height;
};
// kantero's seven printable areas, in dots, by paper number.
constexpr Paper kPapers[7] = {{2400, 3100}, {2500, 2900}, {2500, 3800}, {2000, 2600},
                              {2500, 800},  {1100, 1300}, {1600, 800}};

const char kUsage[] =
    "kantero-view shows the page that kantero sends to the printer as a PNG picture\n"
    "(1 bit per pixel, one pixel per printer dot, ink black on white paper).\n"
    "\n"
    "usage: kantero-view [options] STREAM OUTPUT.png\n"
    "       kantero-view -S [options] STREAM\n"
    "\n"
    "  STREAM  the printer byte stream, for example the file that KANTERO_PRINTER\n"
    "          named, or - for standard input\n"
    "  OUTPUT  where the picture goes. A stream of one page is written to OUTPUT\n"
    "          itself. With several pages, page N is written to OUTPUT-N.png, where\n"
    "          a trailing \".png\" of OUTPUT is dropped first: page.png gives\n"
    "          page-1.png, page-2.png, ...\n"
    "\n"
    "options:\n"
    "  -p0..-p6  pad the page with paper to one of kantero's papers, in dots:\n"
    "            0 2400x3100 (A4), 1 2500x2900, 2 2500x3800, 3 2000x2600 (B5),\n"
    "            4 2500x800, 5 1100x1300, 6 1600x800; a page larger than the\n"
    "            paper is kept whole\n"
    "  -1        write only the first page, to OUTPUT itself\n"
    "  -s        print a summary of the stream on standard output, besides the\n"
    "            pictures\n"
    "  -S        print the summary instead of the pictures (no OUTPUT)\n"
    "  -k        when the stream cannot be followed, still write what was read:\n"
    "            the pages before the fault and the unfinished page\n"
    "  -h        show this text\n"
    "\n"
    "How the stream is read: every line command ends one dot row (blank when no\n"
    "data came since the previous one); a horizontal offset places only the row\n"
    "it is sent in; data is plain dot bytes until a compression-mode command\n"
    "after the reset, PackBits from then on; a vertical offset adds blank rows;\n"
    "a page is as wide as its widest row with its offset and ends at the page\n"
    "eject. Rows hold at most 400 bytes, pages at most 65536 rows.\n"
    "\n"
    "exit status: 0 done; 1 bad command line; 2 a file cannot be read or\n"
    "written; 3 the stream cannot be followed (standard error gives the byte\n"
    "offset and what was expected there).\n";

struct Options {
  int paper = -1;
  bool firstOnly = false;
  bool summary = false;
  bool summaryOnly = false;
  bool keep = false;
  std::string stream;
  std::string output;
};

// What the first reading learns about each page.
struct PageFacts {
  int32_t width;  // of the picture, padding included
  int32_t height;
  int32_t rows;
  int64_t inked;
  bool ejected;
};

void commandLineError(const std::string& text) {
  std::fprintf(stderr, "kantero-view: %s\nTry 'kantero-view -h' for help.\n", text.c_str());
}

// Returns -1 when the command line is good, else the exit status.
int parseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> names;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      names.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitDone;
    } else if (arg.size() == 3 && arg[1] == 'p' && arg[2] >= '0' && arg[2] <= '6') {
      options.paper = arg[2] - '0';
    } else if (arg == "-1") {
      options.firstOnly = true;
    } else if (arg == "-s") {
      options.summary = true;
    } else if (arg == "-S") {
      options.summaryOnly = true;
    } else if (arg == "-k") {
      options.keep = true;
    } else if (arg.rfind("-p", 0) == 0) {
      commandLineError("unknown paper '" + arg + "': expected -p0 to -p6");
      return kExitCommandLine;
    } else {
      commandLineError("unknown option '" + arg + "'");
      return kExitCommandLine;
    }
  }
  size_t wanted = options.summaryOnly ? 1 : 2;
  if (names.size() != wanted) {
    if (argc == 1) {
      std::fputs(kUsage, stderr);
    } else {
      commandLineError(options.summaryOnly ? "expected one name, the STREAM, with -S"
                                           : "expected two names, STREAM and OUTPUT.png");
    }
    return kExitCommandLine;
  }
  options.stream = names[0];
  if (!options.summaryOnly) options.output = names[1];
  return -1;
}

bool readAll(const std::string& name, std::vector<uint8_t>& bytes) {
  std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  const char* shown = name == "-" ? "standard input" : name.c_str();
  if (file == nullptr) {
    std::fprintf(stderr, "kantero-view: %s: cannot open: %s\n", shown, std::strerror(errno));
    return false;
  }
  // A file says how long it is, so the bytes are read in place at once; a
  // pipe is read in pieces as it comes.
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<size_t>(info.st_size) + 1);  // + 1: room to meet the end
  }
  size_t got;
  do {
    size_t have = bytes.size();
    size_t room = bytes.capacity() > have ? bytes.capacity() - have : size_t{1} << 16;
    bytes.resize(have + room);
    got = std::fread(bytes.data() + have, 1, room, file);
    bytes.resize(have + got);
  } while (got > 0);
  bool failed = std::ferror(file) != 0;
  int error = errno;
  if (file != stdin) std::fclose(file);
  if (failed) {
    std::fprintf(stderr, "kantero-view: %s: cannot read: %s\n", shown, std::strerror(error));
    return false;
  }
  return true;
}

// The picture size of a page: the page itself, at least 1 x 1 dot as PNG
// needs, padded to the paper when one was chosen.
void pictureSize(const Page& page, int paper, int32_t& width, int32_t& height) {
  width = std::max(page.width(), 1);
  height = std::max(page.height(), 1);
  if (paper >= 0) {
    width = std::max(width, kPapers[paper].width);
    height = std::max(height, kPapers[paper].height);
  }
}

class FactSink : public PageSink {
 public:
  // keepFirst: keep a copy of the first page in `first`.
  FactSink(int paper, bool keepFirst) : paper_(paper), keepFirst_(keepFirst) {}
  bool takePage(const Page& page) override {
    PageFacts facts{};
    pictureSize(page, paper_, facts.width, facts.height);
    facts.rows = page.height();
    facts.inked = page.inkedDots();
    facts.ejected = page.ejected();
    pages.push_back(facts);
    if (keepFirst_ && pages.size() == 1) first = page;
    return true;
  }
  std::vector<PageFacts> pages;
  Page first;  // empty unless keepFirst

 private:
  int paper_;
  bool keepFirst_;
};

class PngSink : public PageSink {
 public:
  PngSink(const Options& options, size_t count) : options_(options), count_(count) {}
  bool takePage(const Page& page) override {
    ++number_;
    int32_t width, height;
    pictureSize(page, options_.paper, width, height);
    std::string path = pathOf(number_);
    if (options_.paper >= 0) {
      const Paper& paper = kPapers[options_.paper];
      if (page.width() > paper.width || page.height() > paper.height) {
        std::fprintf(stderr,
                     "kantero-view: page %zu is %d x %d dots, larger than paper %d (%d x %d); "
                     "the picture shows the whole page\n",
                     number_, page.width(), page.height(), options_.paper, paper.width,
                     paper.height);
      }
    }
    std::string reason = writePagePng(page, width, height, path);
    if (!reason.empty()) {
      std::fprintf(stderr, "kantero-view: %s: %s\n", path.c_str(), reason.c_str());
      failed = true;
      return false;
    }
    return number_ < count_;
  }
  bool failed = false;

 private:
  std::string pathOf(size_t number) const {
    if (count_ == 1) return options_.output;
    std::string stem = options_.output;
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".png") == 0) {
      stem.resize(stem.size() - 4);
    }
    return stem + "-" + std::to_string(number) + ".png";
  }

  const Options& options_;
  size_t count_;
  size_t number_ = 0;
};

std::string percent(int64_t inked, int64_t area) {
  if (area <= 0) return "0.00%";
  int64_t hundredths = (inked * 20000 / area + 1) / 2;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld%%", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

void printSummary(const std::vector<uint8_t>& bytes, const StreamSummary& summary,
                  const std::vector<PageFacts>& pages) {
  int64_t area = 0;
  for (const PageFacts& page : pages) area += int64_t{page.width} * page.height;
  const CommandCounts& c = summary.commands;
  std::printf("stream: %zu bytes\n", bytes.size());
  std::printf("pages: %lld\n", static_cast<long long>(summary.pages));
  std::printf("rows: %lld\n", static_cast<long long>(summary.rows));
  std::printf("dots inked: %lld\n", static_cast<long long>(summary.inkedDots));
  std::printf("ink coverage: %s\n", percent(summary.inkedDots, area).c_str());
  std::printf(
      "commands: reset %lld, horizontal offset %lld, second offset command %lld, "
      "compression mode %lld, plain data %lld, PackBits data %lld, line %lld, "
      "vertical offset %lld, page eject %lld\n",
      static_cast<long long>(c.reset), static_cast<long long>(c.horizontalOffset),
      static_cast<long long>(c.horizontalOffsetSecond), static_cast<long long>(c.compressionMode),
      static_cast<long long>(c.plainData), static_cast<long long>(c.packedData),
      static_cast<long long>(c.line), static_cast<long long>(c.verticalOffset),
      static_cast<long long>(c.pageEject));
  if (summary.largestDataBlock > 0) {
    std::printf("largest data block: %d bytes at offset %zu\n", summary.largestDataBlock,
                summary.largestDataBlockOffset);
  } else {
    std::printf("largest data block: none\n");
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    const PageFacts& page = pages[i];
    std::printf("page %zu: %d x %d dots, %d rows, %lld dots inked, %s ink coverage%s\n", i + 1,
                page.width, page.height, page.rows, static_cast<long long>(page.inked),
                percent(page.inked, int64_t{page.width} * page.height).c_str(),
                page.ejected ? "" : ", unfinished");
  }
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a == "-" || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int run(int argc, char** argv) {
  Options options;
  int status = parseOptions(argc, argv, options);
  if (status >= 0) return status;
  if (!options.summaryOnly && sameFile(options.stream, options.output)) {
    std::fprintf(stderr,
                 "kantero-view: %s: the picture would replace the stream; name another "
                 "OUTPUT\n",
                 options.output.c_str());
    return kExitCommandLine;
  }
  std::vector<uint8_t> bytes;
  if (!readAll(options.stream, bytes)) return kExitFile;
  const char* shown = options.stream == "-" ? "standard input" : options.stream.c_str();

  FactSink facts(options.paper, !options.summaryOnly);
  StreamSummary summary = readStream(bytes.data(), bytes.size(), &facts);
  if (summary.error) {
    std::fprintf(stderr, "kantero-view: %s: offset %zu (0x%zX): %s\n", shown, summary.error->offset,
                 summary.error->offset, summary.error->message.c_str());
  }
  if (options.summary || options.summaryOnly) printSummary(bytes, summary, facts.pages);
  std::fflush(stdout);
  int result = summary.error ? kExitStream : kExitDone;
  if (options.summaryOnly || (summary.error && !options.keep)) return result;

  // The first reading handed over the partial page too; it is written only
  // with -k, which is the only way to get here after an error.
  size_t count = facts.pages.size();
  if (options.firstOnly && count > 1) count = 1;
  if (count == 0) {
    std::fprintf(stderr, "kantero-view: %s: no page was read, so no picture is written\n", shown);
    return result;
  }
  PngSink pngs(options, count);
  if (count == 1) {
    pngs.takePage(facts.first);
  } else {
    readStream(bytes.data(), bytes.size(), &pngs);
  }
  if (pngs.failed) return kExitFile;
  return result;
}

}  // namespace
}  // namespace kantero::view

int main(int argc, char** argv) { return kantero::view::run(argc, argv); }
