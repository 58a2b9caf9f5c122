// SPDX-License-Identifier: Apache-2.0
// kantero-view: shows the pages of a printer byte stream as PNG pictures.
//
// The stream is read as it arrives, from a file or standard input, and every
// page is drawn as soon as its page eject ends it, so memory follows the page
// being built and a stream that is wrong at its first byte is refused there.
// The pictures go into a private folder first (PageFiles) and get their
// names only at the end, when the number of pages is known and the stream
// has been found good (or -k asks for what was read).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "byte_source.h"
#include "page_files.h"
#include "papers.h"
#include "stream_reader.h"
#include "summary.h"

#ifndef KANTERO_VERSION
#error "KANTERO_VERSION must be defined (the project version set in CMake)"
#endif

namespace kantero::view {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitCommandLine = 1;
constexpr int kExitFile = 2;
constexpr int kExitStream = 3;

const char kUsage[] =
    "kantero-view shows the page that kantero sends to the printer as a PNG picture\n"
    "(1 bit per pixel, one pixel per printer dot, ink black on white paper).\n"
    "\n"
    "usage: kantero-view [options] STREAM OUTPUT.png\n"
    "       kantero-view -S [options] STREAM\n"
    "\n"
    "  STREAM  the printer byte stream, for example the file that KANTERO_PRINTER\n"
    "          named, or - for standard input; it is read as it arrives\n"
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
    "  -L, --no-limits\n"
    "            lift the bounds on the size and number of pages (below)\n"
    "  -h, --help     show this text\n"
    "  --version      show the version of kantero-view\n"
    "\n"
    "How the stream is read: every line command ends one dot row (blank when no\n"
    "data came since the previous one); a horizontal offset places only the row\n"
    "it is sent in; data is plain dot bytes until a compression-mode command\n"
    "after the reset, PackBits from then on; a vertical offset adds blank rows;\n"
    "a page is as wide as its widest row with its offset and ends at the page\n"
    "eject. Rows hold at most 400 bytes, pages at most 65536 rows.\n"
    "\n"
    "Bounds: a page may be at most 20000 dots wide and 30400 rows tall (8 times\n"
    "the largest paper each way), and a stream may hold at most 100 pages and\n"
    "950000000 dots in all (100 pages of the largest paper); a stream beyond\n"
    "them is refused at the command that goes beyond. -L lifts them. A page\n"
    "more than 5000 dots wide or 7600 rows tall (twice the largest paper) is\n"
    "shown with a warning.\n"
    "\n"
    "exit status: 0 done; 1 bad command line; 2 a file cannot be read or\n"
    "written, or not enough memory; 3 the stream cannot be followed or goes\n"
    "beyond a bound (standard error gives the byte offset and what was expected\n"
    "there).\n";

struct Options {
  int paper = -1;
  bool firstOnly = false;
  bool summary = false;
  bool summaryOnly = false;
  bool keep = false;
  bool noLimits = false;
  std::string stream;
  std::string output;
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
    } else if (arg == "--version") {
      std::printf("kantero-view %s\n", KANTERO_VERSION);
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
    } else if (arg == "-L" || arg == "--no-limits") {
      options.noLimits = true;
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

// Takes the pages as the reader completes them: notes their facts for the
// summary, warns of pages larger than the paper, and writes their pictures
// unless only the summary is wanted.
class ViewSink : public PageSink {
 public:
  ViewSink(const Options& options, SummaryText& summary, PageFiles* files)
      : options_(options), summary_(summary), files_(files) {}

  bool takePage(const Page& page) override {
    ++number_;
    PageFacts facts{};
    pictureSize(page, options_.paper, facts.width, facts.height);
    facts.rows = page.height();
    facts.inked = page.inkedDots();
    facts.ejected = page.ejected();
    summary_.addPage(facts);
    // The unfinished page of a stream that cannot be followed is shown only
    // with -k, and only then worth a warning.
    bool shown = page.ejected() || options_.keep;
    if (shown && (page.width() > kFarWiderThanPaper || page.height() > kFarTallerThanPaper)) {
      std::fprintf(stderr,
                   "kantero-view: warning: page %lld is %d x %d dots, far larger than any paper "
                   "(at most %d x %d)\n",
                   static_cast<long long>(number_), page.width(), page.height(), kWidestPaper,
                   kTallestPaper);
    }
    if (files_ == nullptr || (options_.firstOnly && number_ > 1) || !shown) return true;
    if (options_.paper >= 0) {
      const Paper& paper = kPapers[options_.paper];
      if (page.width() > paper.width || page.height() > paper.height) {
        std::fprintf(stderr,
                     "kantero-view: page %lld is %d x %d dots, larger than paper %d (%d x %d); "
                     "the picture shows the whole page\n",
                     static_cast<long long>(number_), page.width(), page.height(), options_.paper,
                     paper.width, paper.height);
      }
    }
    std::string failure = files_->add(page, facts.width, facts.height);
    if (failure.empty()) return true;
    std::fprintf(stderr, "kantero-view: %s\n", failure.c_str());
    failed = true;
    return false;
  }

  bool failed = false;  // a picture could not be written; reading stopped there

 private:
  const Options& options_;
  SummaryText& summary_;
  PageFiles* files_;
  int64_t number_ = 0;
};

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
  bool standardInput = options.stream == "-";
  const char* shown = standardInput ? "standard input" : options.stream.c_str();
  int fd = standardInput ? 0 : open(options.stream.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "kantero-view: %s: cannot open: %s\n", shown, std::strerror(errno));
    return kExitFile;
  }

  PageFiles files(options.output);
  SummaryText summaryText;
  ViewSink sink(options, summaryText, options.summaryOnly ? nullptr : &files);
  DescriptorSource source(fd);
  StreamSummary summary =
      readStream(source, &sink, options.noLimits ? ReadLimits{} : kDefaultLimits);
  if (!standardInput) close(fd);

  if (summary.inputFailure) {
    std::fprintf(stderr, "kantero-view: %s: cannot read: %s\n", shown,
                 summary.inputFailure->c_str());
  }
  if (summary.error) {
    std::fprintf(stderr, "kantero-view: %s: offset %zu (0x%zX): %s\n", shown, summary.error->offset,
                 summary.error->offset, summary.error->message.c_str());
    if (summary.error->bound) {
      std::fprintf(stderr,
                   "kantero-view: the bounds (pages of at most %d x %d dots; at most %lld "
                   "pages and %lld dots per stream) keep a few bytes of stream from costing "
                   "minutes and gigabytes; -L lifts them\n",
                   kDefaultLimits.pageWidth, kDefaultLimits.pageRows,
                   static_cast<long long>(kDefaultLimits.pages),
                   static_cast<long long>(kDefaultLimits.streamDots));
    }
  }
  if (options.summary || options.summaryOnly) summaryText.print(stdout, summary);
  std::fflush(stdout);
  if (sink.failed) return kExitFile;
  int result = summary.inputFailure ? kExitFile : summary.error ? kExitStream : kExitDone;
  if (options.summaryOnly || (result != kExitDone && !options.keep)) return result;

  if (files.count() == 0) {
    std::fprintf(stderr, "kantero-view: %s: no page was read, so no picture is written\n", shown);
    return result;
  }
  std::string failure = files.publish();
  if (!failure.empty()) {
    std::fprintf(stderr, "kantero-view: %s\n", failure.c_str());
    return kExitFile;
  }
  return result;
}

}  // namespace
}  // namespace kantero::view

int main(int argc, char** argv) {
  // Whatever escapes the run ends it with a message and exit status 2; the
  // run's files are removed on the way out.
  try {
    return kantero::view::run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("kantero-view: not enough memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kantero-view: %s\n", e.what());
  }
  return kantero::view::kExitFile;
}
