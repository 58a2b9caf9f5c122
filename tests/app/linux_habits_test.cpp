// SPDX-License-Identifier: Apache-2.0
// kantero fits the habits of a Linux machine: its temporary folder goes to
// /tmp when neither TMP nor TMPDIR names one, so a picture on a folder it
// may not write to (a camera card) prints; and a locale that is named but
// not installed still decides the encoding of the texts.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

// With TMP and TMPDIR unset, run as nobody in a folder it may not write to:
// a JPEG prints, through a private folder in /tmp that is gone afterwards.
TEST(LinuxHabits, WithoutTmpTheTemporaryFolderIsInSlashTmp) {
  testing::TempFolder folder;
  chmod(folder.path().c_str(), 0755);
  for (const char* sub : {"card", "app", "path", "out"}) mkdir(folder.file(sub).c_str(), 0755);
  chmod(folder.file("out").c_str(), 0777);
  folder.write("card/photo.jpg",
               testing::readFile(testing::samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg"));
  chmod(folder.file("card/photo.jpg").c_str(), 0644);
  chmod(folder.file("card").c_str(), 0555);
  // A copy of kantero with no converter beside it, and on PATH a converter
  // that notes its output folder and hands over to the real one.
  std::filesystem::copy_file(kanteroProgram(), folder.file("app/kantero"));
  chmod(folder.file("app/kantero").c_str(), 0755);
  folder.write("path/JPG_ZUNO.EXE", "#!/bin/sh\n/usr/bin/dirname \"$3\" > " +
                                        folder.file("out/folder") + "\nexec " +
                                        testing::binFolder() + "/JPG_ZUNO.EXE \"$@\"\n");
  chmod(folder.file("path/JPG_ZUNO.EXE").c_str(), 0755);

  testing::RunOptions options;
  options.workingFolder = folder.file("card");
  options.environment["TMP"] = std::nullopt;
  options.environment["TMPDIR"] = std::nullopt;
  options.environment["PATH"] = folder.file("path");
  options.environment["LC_ALL"] = "C.UTF-8";
  options.environment["KANTERO_PRINTER"] = folder.file("out/page.prn");
  testing::RunningProgram program(folder.file("app/kantero"), {"-x400", "photo.jpg"}, options,
                                  geteuid() == 0 ? testing::becomeNobody : nullptr);
  testing::RunResult r = program.finish(60);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(folder.exists("out/page.prn"));
  std::string used = folder.read("out/folder");
  ASSERT_FALSE(used.empty()) << "the converter did not run: " << r.out << r.err;
  used.pop_back();  // the line end
  EXPECT_EQ(used.rfind("/tmp/kantero-", 0), 0u) << used;
  EXPECT_FALSE(std::filesystem::exists(used)) << used << " stays behind";
}

// A locale that is named but not installed: its name decides, UTF-8 when
// its character set is UTF-8 (in any spelling), Shift-JIS otherwise.
TEST(LinuxHabits, LocaleNotInstalledIsReadFromItsName) {
  struct Case {
    const char* variable;
    const char* value;
    Charset shown;
  };
  const Case cases[] = {
      {"LANG", "xx_YY.UTF-8", Charset::kUtf8},      {"LANG", "xx_YY.utf8", Charset::kUtf8},
      {"LANG", "xx_YY.Utf-8@euro", Charset::kUtf8}, {"LANG", "xx_YY", Charset::kShiftJis},
      {"LANG", "xx_YY.EUC-JP", Charset::kShiftJis}, {"LC_CTYPE", "xx_YY.UTF-8", Charset::kUtf8},
      {"LC_ALL", "xx_YY.UTF-8", Charset::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    testing::RunOptions options;
    for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) options.environment[v] = std::nullopt;
    options.environment[c.variable] = c.value;
    testing::RunResult r = testing::runProgram(kanteroProgram(), {"-?"}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kBanner + usage(c.shown));
  }
  // The first of LC_ALL, LC_CTYPE and LANG that is set decides.
  testing::RunOptions options;
  options.environment["LC_ALL"] = "xx_YY";
  options.environment["LC_CTYPE"] = "xx_YY.UTF-8";
  options.environment["LANG"] = "xx_YY.UTF-8";
  EXPECT_EQ(testing::runProgram(kanteroProgram(), {"-?"}, options).out,
            kBanner + usage(Charset::kShiftJis));
}

}  // namespace
}  // namespace kantero::cli
