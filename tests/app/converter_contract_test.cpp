// SPDX-License-Identifier: Apache-2.0
// The converter contract, with small converter scripts written by each test:
// where a converter is looked for, what it is given, every way it can end,
// and the private temporary folder that is gone after every run.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

// Runs kantero against small shell scripts that stand in for the picture converters, and checks
// page, screen text, exit code and leftovers. A job writes a script with converter(), run() starts
// kantero in the job's folder, and the script notes what it was given in the file "record" before
// its tail decides how it ends. The tests then read that file through record() and recorded(), and
// compare the page with printed(). Scripts must be in place before run(), and record() shows the
// last script that ran. A fresh job per case keeps one run's record out of the next.
const Bytes kGrey = swatchGreyPixels(4, 3);

// A job with a lone copy of kantero and a converter picture ready to hand
// over: made.KNP, a 4 x 3 grey picture.
class ConverterJob : public Job {
 public:
  // PIC.JPG holds plain text, so a run that prints a page can only have taken it from the
  // converter's output.
  explicit ConverterJob(Charset charset = Charset::kUtf8) : Job(charset) {
    useLoneProgram();
    write("made.KNP", knpGrey(4, 3, kGrey));
    write("PIC.JPG", "the picture, never read by kantero");
  }

  // A converter script in the folder (relative to the job) that records its
  // arguments, colour space, working folder and the real folder of its
  // output, then runs the given tail.
  void converter(const std::string& where, const std::string& tail = copyMade()) const {
    script(where,
           "PATH=/usr/bin:/bin\n"
           "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
           "  printf 'cs=%s\\n' \"${KANTERO_COLOURSPACE-unset}\"\n"
           "  printf 'pwd=%s\\n' \"$(pwd -P)\"\n"
           "  printf 'out=%s\\n' \"$(cd \"$(dirname \"$3\")\" && pwd -P)\"\n"
           "  printf 'by=%s\\n' \"" +
               where + "\"; } > '" + file("record") + "'\n" + tail);
  }

  // The bare name made.KNP resolves because the converter runs in the job's folder; $3 is the path
  // kantero wants the picture written to.
  static std::string copyMade() { return "cp made.KNP \"$3\"\nexit 0\n"; }

  // The record's lines.
  std::vector<std::string> record() const {
    // Only text ended by a newline becomes a line; an empty record gives an empty vector, so
    // callers check the size before indexing.
    std::vector<std::string> lines;
    std::string text = read("record");
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(text.substr(start, nl - start));
    }
    return lines;
  }

  // rfind with position 0 is a prefix test, and the first matching line wins. Without a match the
  // result is "(none)", which no test expects, so a missing entry shows up as a failed comparison.
  std::string recorded(const std::string& key) const {
    for (const std::string& l : record()) {
      if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    }
    return "(none)";
  }

  // The converted picture printed 8 dots wide: 8 x (3·8 div 4 = 6).
  Expected printed(int rowsInFile = -1) const {
    // Callers with a complete picture leave rowsInFile at -1; passing 2 gives the expectation for
    // a file that ends after two of its three rows.
    LevelPicture picture = levelPicture(4, 3, kGrey, kCurveA3);
    picture.rowsInFile = rowsInFile;
    return expectPage(picture, {{8, 6}}, charset(), msg::kTempEnded);
  }
};

// Resolves symbolic links as the script's pwd -P does, so both sides compare equal even if the
// temporary area is reached through a link. canonical throws if the path does not exist.
std::string realPath(const std::string& path) { return std::filesystem::canonical(path).string(); }

TEST(Converter, IsGivenKanteroTheNameAsTypedAndAPrivateTemporaryPath) {
  ConverterJob job;
  job.converter("path/JPG_ZUNO.EXE");
  // The folder makes "sub/.." a real path, while the argument must still arrive unshortened and
  // with its mixed-case extension.
  mkdir(job.file("sub").c_str(), 0700);
  Outcome o = job.run({"-x8", "sub/../PIC.Jpg"});
  ASSERT_EQ(o.result.exitCode, 0) << describe(o);
  Expected e = job.printed();
  EXPECT_TRUE(sameBytes(o.printer, e.printer));
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + e.screen);

  std::vector<std::string> r = job.record();
  ASSERT_GE(r.size(), 4u) << job.read("record");
  EXPECT_EQ(r[0], "3");
  EXPECT_EQ(r[1], "KANTERO");
  EXPECT_EQ(r[2], "sub/../PIC.Jpg");
  const std::string prefix = job.tmpFolder() + "/kantero-";
  const std::string& temp = r[3];
  // The private folder's name is "kantero-" plus six varying characters, so only the length and
  // the parts around them are compared. Checking the length first also keeps the substr calls
  // below within the string.
  ASSERT_EQ(temp.size(), prefix.size() + 6 + std::string("/KANTERO.KNP").size()) << temp;
  EXPECT_EQ(temp.substr(0, prefix.size()), prefix);
  EXPECT_EQ(temp.substr(prefix.size() + 6), "/KANTERO.KNP");
  EXPECT_EQ(job.recorded("pwd"), realPath(job.path()));  // the same working folder
  EXPECT_TRUE(job.tmpEntries().empty()) << "the private folder stays behind";
}

TEST(Converter, NamesReachItWithoutAShell) {
  for (const std::string& name :
       std::vector<std::string>{"my picture.jpg", "a;b $(touch gotcha) `x` *.jpg",
                                "'quoted' \"name\".JPG", kShiftJisName + ".jpg"}) {
    SCOPED_TRACE(name);
    ConverterJob job;
    job.converter("path/JPG_ZUNO.EXE");
    Outcome o = job.run({"-x8", name});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    std::vector<std::string> r = job.record();
    ASSERT_GE(r.size(), 3u);
    // A count of 3 shows that blanks in the name did not split it; a shell would also have run the
    // touch and left "gotcha" in the job's folder.
    EXPECT_EQ(r[0], "3");
    EXPECT_EQ(r[2], name);
    EXPECT_FALSE(job.exists("gotcha"));
  }
}

TEST(Converter, EachClassStartsItsProgramOrNamesIt) {
  struct Case {
    std::string extension, program, message;
  };
  // The extensions mix upper and lower case on purpose: the class is found in any case, while the
  // program name looked for stays in capitals.
  const std::vector<Case> cases = {
      {".JPG", "JPG_ZUNO.EXE", msg::kJpgMissing}, {".tif", "TIF_ZUNO.EXE", msg::kTifMissing},
      {".Bmp", "BMP_ZUNO.EXE", msg::kBmpMissing}, {".GIF", "GIF_ZUNO.EXE", msg::kGifMissing},
      {".mag", "MAG_ZUNO.EXE", msg::kMagMissing}, {".PI", "PI_ZUNO.EXE", msg::kPiMissing},
  };
  for (Charset c : {Charset::kShiftJis, Charset::kUtf8}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(charsetName(c)) + " " + k.extension);
      ConverterJob job(c);
      // Missing: the printer has been waited for and reset before.
      Outcome missing = job.run({"-x8", "PIC" + k.extension});
      EXPECT_EQ(missing.result.exitCode, 4) << describe(missing);
      EXPECT_EQ(missing.result.out, kBanner + prompt(c) + line(c, k.message)) << missing.result.out;
      expectNoPrinterFile(missing);
      EXPECT_TRUE(job.tmpEntries().empty());
      // The Shift-JIS pass is there for the message text only; the run with a converter present is
      // done once, in UTF-8.
      if (c == Charset::kShiftJis) continue;
      // The script is added only now, so the same job first sees the converter missing and then
      // finds it.
      job.converter("path/" + k.program);
      Outcome found = job.run({"-x8", "PIC" + k.extension});
      EXPECT_EQ(found.result.exitCode, 0) << describe(found);
      EXPECT_TRUE(sameBytes(found.printer, job.printed().printer));
      EXPECT_EQ(job.recorded("by"), "path/" + k.program);
    }
  }
}

TEST(Converter, EveryWayItCanEnd) {
  const std::string bad = knpHeader(4, 3, 9) + "abcdefghijkl";
  struct Case {
    const char* what;
    std::string tail;  // what the script does after recording
    int exitCode;
    const char* message;  // nullptr: printed
    int rowsPrinted;      // when it ended early while printing
  };
  const std::vector<Case> cases = {
      {"writes the picture", ConverterJob::copyMade(), 0, nullptr, 0},
      {"leaves files and folders of its own beside the picture",
       "d=\"$(dirname \"$3\")\"; mkdir -p \"$d/work/deeper\"; touch \"$d/work/deeper/x\" "
       "\"$d/y\"\n" +
           ConverterJob::copyMade(),
       0, nullptr, 0},
      {"exits 1", "exit 1\n", 4, msg::kJpgMissing, 0},
      {"writes the picture and exits 3", "cp made.KNP \"$3\"\nexit 3\n", 4, msg::kJpgMissing, 0},
      {"is killed", "kill -9 $$\n", 4, msg::kJpgMissing, 0},
      {"ends by SIGTERM", "cp made.KNP \"$3\"\nkill -15 $$\n", 4, msg::kJpgMissing, 0},
      {"writes nothing", "exit 0\n", 2, msg::kTempOpen, 0},
      // Its output is a FIFO that kantero reads as it comes: a converter
      // that never opens it, opens it and writes nothing, puts a file of its
      // own in its place, or leaves a process behind that holds it open,
      // ends as it did with a file.
      {"exits 1 before opening its output", "exit 1\n", 4, msg::kJpgMissing, 0},
      {"opens its output and writes nothing", ": > \"$3\"\nexit 0\n", 4, msg::kTempRead, 0},
      {"removes its output", "rm -f \"$3\"\nexit 0\n", 2, msg::kTempOpen, 0},
      {"writes its picture in a new file in place of its output",
       "rm -f \"$3\"\ncp made.KNP \"$3.new\"\nmv \"$3.new\" \"$3\"\nexit 0\n", 0, nullptr, 0},
      {"leaves a process behind that holds its output",
       "exec 3> \"$3\"\ncat made.KNP >&3\nsleep 5 >&3 2> /dev/null &\nexit 0\n", 0, nullptr, 0},
      {"is killed after writing part of the picture", "head -c 20 made.KNP > \"$3\"\nkill -9 $$\n",
       4, msg::kJpgMissing, 0},
      {"writes a bad picture", "cp bad.KNP \"$3\"\nexit 0\n", 4, msg::kTempBad, 0},
      {"writes half a header", "head -c 7 made.KNP > \"$3\"\nexit 0\n", 4, msg::kTempRead, 0},
      // 4 x 3 printed 8 x 6: rows 0 0 1 1 2 2; two rows in the file
      {"writes two rows", "head -c 20 made.KNP > \"$3\"\nexit 0\n", 3, msg::kTempEnded, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ConverterJob job;
    job.write("bad.KNP", bad);
    job.converter("path/JPG_ZUNO.EXE", k.tail);
    // No way of ending makes kantero wait for more than the converter.
    job.timeLimitSeconds = 4;
    Outcome o = job.run({"-x8", "PIC.JPG"});
    EXPECT_FALSE(o.result.timedOut) << describe(o);
    EXPECT_EQ(o.result.exitCode, k.exitCode) << describe(o);
    if (k.message == nullptr) {
      EXPECT_TRUE(sameBytes(o.printer, job.printed().printer));
    } else if (k.rowsPrinted > 0) {
      Expected e = job.printed(2);
      EXPECT_EQ(o.result.out, kBanner + job.prompt() + e.screen);
      expectNoPrinterFile(o);
    } else {
      EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(k.message));
      expectNoPrinterFile(o);
    }
    EXPECT_EQ(job.recorded("by"), "path/JPG_ZUNO.EXE") << "the converter did not run";
    EXPECT_TRUE(job.tmpEntries().empty()) << "the private folder stays behind";
  }
}

// A converter that dies while kantero halftones its picture: the picture
// is six times what the FIFO holds, so the converter could write its last
// rows only once kantero had read and halftoned most of the others. Nothing
// is printed (a printer on standard output, which takes every block at
// once, gets the start of the job alone), nothing is left behind, and the
// screen says what it says when the converter fails before printing, on
// one thread or several.
TEST(Converter, ThatDiesWhileItsPictureIsHalftonedLeavesNoPrintedByte) {
  struct Case {
    const char* what;
    const char* end;  // what the converter does after writing 6 MB
  };
  for (const Case& k : {Case{"is killed", "kill -9 $$\n"}, Case{"exits 1", "exit 1\n"}}) {
    for (const char* threads : {"1", "4"}) {
      for (bool toStandardOutput : {false, true}) {
        SCOPED_TRACE(std::string(k.what) + ", KANTERO_THREADS=" + threads +
                     (toStandardOutput ? ", printer -" : ", printer file"));
        ConverterJob job;
        job.write("big.KNP", knpHeader(3000, 3000, testing::kKnpGrey));
        job.converter(
            "path/JPG_ZUNO.EXE",
            "{ cat big.KNP; head -c 6000000 /dev/urandom; } > \"$3\"\n" + std::string(k.end));
        job.set("KANTERO_THREADS", threads);
        if (toStandardOutput) job.set("KANTERO_PRINTER", "-");
        Outcome o = job.run({"-d4", "-x2400", "PIC.JPG"});
        EXPECT_EQ(o.result.exitCode, 4) << describe(o);
        const std::string screen = kBanner + job.prompt() + job.line(msg::kJpgMissing);
        if (toStandardOutput) {
          EXPECT_EQ(o.result.out, kReset);
          EXPECT_EQ(o.result.err, screen);
        } else {
          EXPECT_EQ(o.result.out, screen);
          expectNoPrinterFile(o);
        }
        EXPECT_TRUE(job.tmpEntries().empty()) << "the private folder stays behind";
      }
    }
  }
}

TEST(Converter, ColourSpaceIsPassedInTheEnvironment) {
  struct Case {
    std::vector<std::string> options;
    std::optional<std::string> inherited;
    std::string passed;
  };
  // Without -s the value passed is 0, and the last -s wins. An inherited value must be replaced in
  // both cases, so {"-s1"} with "7" gives 1 and no option with "1" gives 0.
  const std::vector<Case> cases = {
      {{}, std::nullopt, "0"},
      {{"-s0"}, std::nullopt, "0"},
      {{"-s1"}, std::nullopt, "1"},
      {{"-s1", "-s0"}, std::nullopt, "0"},
      {{"-s1"}, "7", "1"},  // the run's own value, not the one inherited
      {{}, "1", "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(joined(k.options));
    ConverterJob job;
    job.converter("path/GIF_ZUNO.EXE");
    job.set("KANTERO_COLOURSPACE", k.inherited);
    std::vector<std::string> args = k.options;
    args.push_back("PIC.GIF");
    Outcome o = job.run(args);
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(job.recorded("cs"), k.passed);
  }
}

TEST(Converter, LookedForBesideKanteroThenAlongPath) {
  struct Case {
    const char* what;
    std::vector<std::string> scripts;  // where converters lie
    std::string path;                  // PATH, with {} for the job's folder
    std::string foundBy;               // empty: none is found
  };
  // The order is kantero's own folder, then ../libexec/kantero, then the PATH entries from left to
  // right. The current folder is the job's folder, and a script there is found only through "." or
  // an empty entry, which may stand in front, inside or at the end.
  const std::vector<Case> cases = {
      {"on PATH", {"path/JPG_ZUNO.EXE"}, "{}/path", "path/JPG_ZUNO.EXE"},
      {"beside kantero first",
       {"app/JPG_ZUNO.EXE", "path/JPG_ZUNO.EXE"},
       "{}/path",
       "app/JPG_ZUNO.EXE"},
      {"in ../libexec/kantero beside kantero's folder, before PATH",
       {"libexec/kantero/JPG_ZUNO.EXE", "path/JPG_ZUNO.EXE"},
       "{}/path",
       "libexec/kantero/JPG_ZUNO.EXE"},
      {"beside kantero before ../libexec/kantero",
       {"app/JPG_ZUNO.EXE", "libexec/kantero/JPG_ZUNO.EXE"},
       "{}/path",
       "app/JPG_ZUNO.EXE"},
      {"not in ../libexec itself", {"libexec/JPG_ZUNO.EXE"}, "{}/path", ""},
      {"PATH in its order",
       {"one/JPG_ZUNO.EXE", "two/JPG_ZUNO.EXE"},
       "{}/none:{}/two:{}/one",
       "two/JPG_ZUNO.EXE"},
      {"not the current folder", {"JPG_ZUNO.EXE"}, "{}/path", ""},
      {"an empty entry in front is the current folder",
       {"JPG_ZUNO.EXE"},
       ":{}/path",
       "JPG_ZUNO.EXE"},
      {"an empty entry at the end", {"JPG_ZUNO.EXE"}, "{}/path:", "JPG_ZUNO.EXE"},
      {"an empty entry inside", {"JPG_ZUNO.EXE"}, "{}/path::{}/none", "JPG_ZUNO.EXE"},
      {"the current folder named", {"JPG_ZUNO.EXE"}, ".", "JPG_ZUNO.EXE"},
      {"no other extension tried", {"path/JPG_ZUNO.EXE.sh", "path/JPG_ZUNO"}, "{}/path", ""},
      {"the name's case exactly", {"path/jpg_zuno.exe"}, "{}/path", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ConverterJob job;
    for (const char* folder : {"one", "two"}) mkdir(job.file(folder).c_str(), 0700);
    for (const std::string& s : k.scripts) {
      std::filesystem::create_directories(std::filesystem::path(job.file(s)).parent_path());
      job.converter(s);
    }
    std::string path = k.path;
    // Each round replaces the first "{}" left, so "{}/none:{}/two:{}/one" takes three rounds. The
    // loop ends only because the job's path contains no "{}" itself.
    for (size_t at; (at = path.find("{}")) != std::string::npos;) path.replace(at, 2, job.path());
    job.set("PATH", path);
    Outcome o = job.run({"-x8", "PIC.JPG"});
    if (k.foundBy.empty()) {
      EXPECT_EQ(o.result.exitCode, 4) << describe(o);
      // The exit code alone would not show whether a script in the wrong place had been started
      // and failed; the absent record does.
      EXPECT_FALSE(job.exists("record"));
    } else {
      EXPECT_EQ(o.result.exitCode, 0) << describe(o);
      EXPECT_EQ(job.recorded("by"), k.foundBy);
    }
  }
}

// A symbolic link to kantero (say in ~/bin) looks beside the program it
// names, not beside the link.
TEST(Converter, ASymbolicLinkToKanteroLooksBesideTheProgramItNames) {
  for (const char* real : {"app/JPG_ZUNO.EXE", "libexec/kantero/JPG_ZUNO.EXE"}) {
    SCOPED_TRACE(real);
    ConverterJob job;
    for (const char* folder : {"libexec/kantero", "links/bin", "links/libexec/kantero"}) {
      std::filesystem::create_directories(job.file(folder));
    }
    job.converter(real);
    // Decoys beside the link and in the link's ../libexec/kantero.
    job.converter("links/bin/JPG_ZUNO.EXE");
    job.converter("links/libexec/kantero/JPG_ZUNO.EXE");
    // The target is relative to the link's own folder, so from links/bin it leads to app/kantero
    // in the job's folder.
    ASSERT_EQ(symlink("../../app/kantero", job.file("links/bin/kantero").c_str()), 0);
    job.program = job.file("links/bin/kantero");
    Outcome o = job.run({"-x8", "PIC.JPG"});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    // The decoys would print the same page with exit code 0, so only the recorded place tells
    // which converter ran.
    EXPECT_EQ(job.recorded("by"), real);
  }
}

TEST(Converter, OnlyAnExecutableRegularFileCounts) {
  ConverterJob job;
  job.converter("path/JPG_ZUNO.EXE");
  // Beside kantero: a converter that may not be run.
  job.converter("app/JPG_ZUNO.EXE");
  // Without its execute bits this file must be passed over, although its folder is searched first.
  chmod(job.file("app/JPG_ZUNO.EXE").c_str(), 0644);
  // On PATH in front: a folder of that name.
  mkdir(job.file("one").c_str(), 0700);
  // Mode 0700 gives the folder the execute bit, so a check of permissions alone would accept it;
  // it must also be a regular file. Neither obstacle may end the search, which goes on to the next
  // PATH entry.
  mkdir(job.file("one/JPG_ZUNO.EXE").c_str(), 0700);
  job.set("PATH", job.file("one") + ":" + job.file("path"));
  Outcome o = job.run({"-x8", "PIC.JPG"});
  EXPECT_EQ(o.result.exitCode, 0) << describe(o);
  EXPECT_EQ(job.recorded("by"), "path/JPG_ZUNO.EXE");
}

TEST(Converter, TemporaryFolderFollowsTmpThenTmpdirThenSlashTmp) {
  struct Case {
    const char* what;
    std::optional<std::string> tmp, tmpdir;  // "{}" stands for the job's folder
    std::string expectedParent;              // relative to the job's folder, or absolute
  };
  // An empty variable counts as one that is not set, so the next choice applies. TMP wins even
  // when TMPDIR names a usable folder.
  const std::vector<Case> cases = {
      {"TMP", "{}/tmp", "{}/one", "tmp"},
      {"TMP with a slash at the end", "{}/tmp/", std::nullopt, "tmp"},
      {"TMPDIR", std::nullopt, "{}/one", "one"},
      {"empty TMP", "", "{}/one", "one"},
      {"neither", std::nullopt, std::nullopt, "/tmp"},
      {"both empty", "", "", "/tmp"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ConverterJob job;
    mkdir(job.file("one").c_str(), 0700);
    // Only a leading "{}" is replaced; an absent value stays absent and an empty one stays empty,
    // which keeps those cases apart.
    auto fill = [&](std::optional<std::string> v) -> std::optional<std::string> {
      if (v && v->rfind("{}", 0) == 0) v->replace(0, 2, job.path());
      return v;
    };
    job.set("TMP", fill(k.tmp));
    job.set("TMPDIR", fill(k.tmpdir));
    job.converter("path/JPG_ZUNO.EXE");
    Outcome o = job.run({"-x8", "PIC.JPG"});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    const std::string out = job.recorded("out");
    const std::string parent =
        realPath(k.expectedParent[0] == '/' ? k.expectedParent : job.file(k.expectedParent));
    // Guards the substr calls below, which throw if the start lies beyond the end of the string.
    ASSERT_GT(out.size(), parent.size() + 1);
    EXPECT_EQ(out.substr(0, parent.size() + 1), parent + "/");
    EXPECT_EQ(out.substr(parent.size() + 1, 8), "kantero-");
    // No further slash means that the private folder lies directly in the expected parent.
    EXPECT_EQ(out.find('/', parent.size() + 1), std::string::npos);
    // nothing is left in any of them
    for (const std::string& folder : {job.file("tmp"), job.file("one"), job.path()}) {
      for (const auto& e : std::filesystem::directory_iterator(folder)) {
        EXPECT_NE(e.path().filename().string().rfind("kantero-", 0), 0u) << e.path();
      }
    }
    // The scan above leaves out /tmp, so for the cases that fall back to it this is the check that
    // the folder is gone.
    EXPECT_FALSE(std::filesystem::exists(out)) << out;
  }
}

TEST(Converter, TemporaryFolderThatCannotBeMade) {
  ConverterJob job;
  job.converter("path/JPG_ZUNO.EXE");
  // A TMP that is set but unusable ends the run; kantero neither creates the folder nor falls back
  // to another place.
  job.set("TMP", job.file("no-such-folder"));
  Outcome o = job.run({"-x8", "PIC.JPG"});
  EXPECT_EQ(o.result.exitCode, 2) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kTempOpen));
  EXPECT_FALSE(job.exists("record")) << "the converter ran without a place to write";
}

TEST(Converter, TemporaryFolderIsRemovedWhenThePrinterFailsOrTheUserBreaks) {
  {
    ConverterJob job;
    job.converter("path/JPG_ZUNO.EXE");
    // room for the converter's record and picture, not for the page
    job.printerByteLimit = 1000;
    // At this width the page is 200 x 150 dots (3·200 div 4), which outgrows the limit.
    Outcome o = job.run({"-x200", "PIC.JPG"});
    EXPECT_EQ(o.result.exitCode, 9) << describe(o);
    EXPECT_EQ(job.recorded("by"), "path/JPG_ZUNO.EXE");
    EXPECT_TRUE(job.tmpEntries().empty());
  }
  {
    // Ctrl-C while the converter runs: kantero ends by the signal.
    ConverterJob job;
    // $PPID is kantero, as it starts the script without a shell in between. The good picture is
    // copied first, so nothing but the signal can stop the run, and the sleep keeps the converter
    // alive while kantero receives it.
    job.converter("path/JPG_ZUNO.EXE", "cp made.KNP \"$3\"\nkill -INT $PPID\nsleep 1\nexit 0\n");
    Outcome o = job.run({"-x8", "PIC.JPG"});
    // kantero must be seen to die by SIGINT rather than leave with an exit code, and still have
    // removed its folder before that.
    EXPECT_EQ(o.result.signal, SIGINT) << describe(o);
    expectNoPrinterFile(o);
    EXPECT_TRUE(job.tmpEntries().empty());
  }
}

}  // namespace
}  // namespace kantero::cli
