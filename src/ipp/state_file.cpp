// SPDX-License-Identifier: Apache-2.0
#include "ipp/state_file.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "ipp/printing_mark.h"

namespace kantero {
namespace {

// PAPPL's job states as the state file writes them.
constexpr int kPending = 3;
constexpr int kProcessing = 5;
constexpr int kAborted = 8;

// Where the value of attribute `name` starts in a line of NAME="VALUE"
// pairs, and where it ends (at its closing quote); npos when the line has
// no such attribute. A quote inside a value is escaped with a backslash.
struct ValueSpan {
  // Both stay npos when nothing is found; callers test end.
  size_t begin = std::string::npos;
  size_t end = std::string::npos;
};

// Walks the line while tracking whether it is inside quotes, so that only real attribute names
// match. In name="x id=" the text id=" would otherwise pass for an attribute, though its quote
// closes the value of name.
ValueSpan findValue(const std::string& line, const std::string& name) {
  const std::string key = name + "=\"";
  bool inValue = false;
  for (size_t at = 0; at < line.size(); ++at) {
    if (inValue) {
      if (line[at] == '\\') {
        ++at;
      } else if (line[at] == '"') {
        inValue = false;
      }
      continue;
    }
    if (line[at] == '"') {
      inValue = true;
      continue;
    }
    // The name must start the line or follow a space, so that looking for "id" does not match the
    // end of a longer name. In Job id="7" the key is found at 4, the value begins at 8 and its
    // closing quote is at 9.
    if ((at == 0 || line[at - 1] == ' ') && line.compare(at, key.size(), key) == 0) {
      ValueSpan span;
      span.begin = at + key.size();
      for (size_t end = span.begin; end < line.size(); ++end) {
        if (line[end] == '\\') {
          ++end;
        } else if (line[end] == '"') {
          span.end = end;
          return span;
        }
      }
      // A value without its closing quote counts as a missing attribute.
      return {};
    }
  }
  return {};
}

// A missing attribute and an empty one both give "".
std::string valueOf(const std::string& line, const std::string& name) {
  const ValueSpan span = findValue(line, name);
  if (span.end == std::string::npos) return "";
  return line.substr(span.begin, span.end - span.begin);
}

// Gives 0 when the attribute is missing or does not start with a number; as a state, 0 is neither
// pending nor processing, so repairedJob leaves such a line alone.
int numberOf(const std::string& line, const std::string& name) {
  return std::atoi(valueOf(line, name).c_str());
}

// Sets attribute `name` of line to value, adding it at the end when the
// line has none.
void setValue(std::string& line, const std::string& name, const std::string& value) {
  const ValueSpan span = findValue(line, name);
  if (span.end == std::string::npos) {
    line += " " + name + "=\"" + value + "\"";
  } else {
    line.replace(span.begin, span.end - span.begin, value);
  }
}

void removeValue(std::string& line, const std::string& name) {
  const ValueSpan span = findValue(line, name);
  if (span.end == std::string::npos) return;
  // Steps back over the name, the equals sign and the opening quote. In a="1" b="2", the value of
  // b begins at 9, so start is 6 and from is 5: erasing 5 to 10 takes one space along and leaves
  // a="1".
  const size_t start = span.begin - name.size() - 2;
  const size_t from = start > 0 && line[start - 1] == ' ' ? start - 1 : start;
  line.erase(from, span.end + 1 - from);
}

bool isJobLine(const std::string& line) { return line.compare(0, 4, "Job ") == 0; }

// Puts right one job line of printer printerId: a job saved as printing,
// or saved before it began to print and marked as printing since.
std::string repairedJob(std::string line, int printerId, const JobBegunToPrint& begun, long now) {
  const int state = numberOf(line, "state");
  if (state != kPending && state != kProcessing) return line;
  const std::string file = valueOf(line, "filename");
  // begun is asked only about a job with a file, since its marks are looked for beside that file.
  // repairStateFile's begun also collects the marks it finds, so this call decides which marks are
  // deleted later.
  const bool printed = !file.empty() && begun(printerId, numberOf(line, "id"), file);
  if (state == kPending && !printed) return line;
  // Only a job saved as processing gets here unprinted, as the unprinted pending ones have
  // returned above. It goes back to waiting, and its processing attribute goes with the old state.
  if (!file.empty() && !printed) {
    setValue(line, "state", std::to_string(kPending));
    removeValue(line, "processing");
    return line;
  }
  // What remains is a job with a mark, whether saved as pending or processing, or a processing job
  // without a file.
  setValue(line, "state", std::to_string(kAborted));
  setValue(line, "completed", std::to_string(now));
  return line;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The printing marks of a job: p<printer>j<job>-*.printing beside its file.
std::string markPattern(int printerId, int jobId, const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  char name[64];
  // Printer 1 and job 7 with the file /spool/a give /spool/p00001j000000007-*. and the extension;
  // the zero padding must match the names of the marks.
  std::snprintf(name, sizeof name, "/p%05dj%09d-*.%s", printerId, jobId, kPrintingMarkExtension);
  return folder + name;
}

// Calls each(path) for every file the pattern matches.
template <typename Each>
void forMatches(const std::string& pattern, Each each) {
  glob_t found{};
  if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    // The paths belong to found and are gone after globfree, so each must copy what it keeps.
    for (size_t i = 0; i < found.gl_pathc; ++i) each(found.gl_pathv[i]);
  }
  globfree(&found);
}

}  // namespace

// The first variable that is set, or being root, settles the branch. If that branch's directory
// cannot be used, the path falls through to the temporary directory and the later branches are not
// tried: an unusable SNAP_COMMON does not lead to HOME.
std::string stateFilePath(const std::string& baseName) {
  const char* snap = std::getenv("SNAP_COMMON");
  if (snap != nullptr && *snap != '\0') {
    if (access(snap, X_OK) == 0) return std::string(snap) + "/" + baseName + ".state";
  } else if (getuid() == 0) {
    return "/var/lib/" + baseName + ".state";
  } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    if (access(xdg, X_OK) == 0) return std::string(xdg) + "/" + baseName + ".state";
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    const std::string config = std::string(home) + "/.config";
    // Creates ~/.config when it is missing; one that exists already serves as well.
    if (mkdir(config.c_str(), 0777) == 0 || errno == EEXIST) {
      return config + "/" + baseName + ".state";
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + baseName +
         std::to_string(getuid()) + ".state";
}

std::string repairedState(const std::string& text, const JobBegunToPrint& begun, long now) {
  std::string repaired;
  int printerId = 0;
  for (const std::string& line : linesOf(text)) {
    // Job lines do not name their printer: they belong to the last printer line before them, so
    // the lines must be taken in order.
    if (line.compare(0, 9, "<Printer ") == 0) printerId = numberOf(line, "id");
    // Each line gets a newline back, so a text without a final one comes out changed and is
    // written again.
    repaired += (isJobLine(line) ? repairedJob(line, printerId, begun, now) : line) + "\n";
  }
  return repaired;
}

bool repairStateFile(const std::string& path, std::string* problem) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    // No state file means there is nothing to repair. The info read here also supplies the mode
    // for the new file.
    if (errno == ENOENT) return true;
    *problem = "cannot read the state file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *problem = "cannot read the state file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  std::vector<std::string> marks;
  // Answers whether the job has a mark and remembers each one found, for deletion once the state
  // is written.
  const auto begun = [&marks](int printerId, int jobId, const std::string& file) {
    bool found = false;
    forMatches(markPattern(printerId, jobId, file), [&](const char* mark) {
      marks.push_back(mark);
      found = true;
    });
    return found;
  };
  const std::string repaired = repairedState(text, begun, static_cast<long>(std::time(nullptr)));
  if (repaired != text) {
    // The new text goes to a file beside the old one and is then renamed over it, so a failed
    // write leaves the old state whole.
    const std::string temporary = path + ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << repaired;
    // Closing flushes the last data, so a full disk shows up in the test of out before the rename.
    out.close();
    // The state holds the settings of the web interface's security: it
    // keeps the mode it had.
    if (!out || chmod(temporary.c_str(), info.st_mode & 07777) != 0 ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
      *problem = "cannot write the state file " + path + ": " + std::strerror(errno);
      unlink(temporary.c_str());
      return false;
    }
  }
  // The marks go last. Were they deleted before the repaired state is in place, a failure between
  // the two would leave a job saved as processing without a mark, and the next repair would make
  // it pending and print it again.
  for (const std::string& mark : marks) unlink(mark.c_str());
  return true;
}

}  // namespace kantero
