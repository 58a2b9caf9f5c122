// SPDX-License-Identifier: Apache-2.0
// Replays every input the fuzzers found and that is kept in
// tests/fuzz/regressions/<target>/, through the built programs of the normal
// build, fed the way the fuzz target fed it (fuzz/fuzz_inputs.h). Each must
// end cleanly: printed or refused with a message by kantero, read or
// refused by the preview, converted into a whole KNP picture file or
// refused in one error line by the converter. Never a crash, a hang, or an
// exit code the run cannot end with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/program_checks.h"
#include "fuzz/fuzz_inputs.h"
#include "support/process.h"
#include "support/screen_texts.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

namespace fs = std::filesystem;
using kantero::fuzzing::commandLineArguments;
using kantero::fuzzing::optionsLine;
using kantero::fuzzing::rawPixels;
using kantero::fuzzing::smallKnpPicture;

std::string regressionsFolder() { return sourceFolder() + "/tests/fuzz/regressions"; }

// kantero run in the folder with the printer at printer (a file, or a path
// that cannot be opened), UTF-8 messages and the folder as TMP.
RunResult runKantero(const TempFolder& folder, const std::vector<std::string>& arguments,
                     const std::string& printer) {
  return runProgram(kanteroProgram(), arguments,
                    kanteroOptions(folder.path(), printer, folder.path()));
}

// A run of kantero that ended with one of the codes allowed, with a message
// behind the banner when it did not print, and a page the preview reads
// whole when it did.
void expectKanteroEndedCleanly(const TempFolder& folder, const RunResult& r,
                               const std::set<int>& allowed) {
  ASSERT_TRUE(!r.timedOut && r.signal == 0 && allowed.count(r.exitCode) == 1) << describeRun(r);
  ASSERT_EQ(r.out.rfind(kBanner, 0), 0u) << describeRun(r);
  if (r.exitCode != 0) {
    EXPECT_GT(r.out.size(), kBanner.size()) << "no message: " << describeRun(r);
    return;
  }
  if (!folder.exists("printer.prn")) return;
  RunResult view = runProgram(binFolder() + "/kantero-view", {"-S", folder.file("printer.prn")});
  EXPECT_EQ(view.exitCode, 0) << "the preview refuses what was printed: " << describeRun(view);
}

// The picture's converter, with the name it reports in its error line.
struct Converter {
  const char* target;
  const char* program;
};
constexpr Converter kConverters[] = {
    {"bmp", "BMP_ZUNO.EXE"}, {"gif", "GIF_ZUNO.EXE"},   {"jpeg", "JPG_ZUNO.EXE"},
    {"mag", "MAG_ZUNO.EXE"}, {"pi", "PI_ZUNO.EXE"},     {"tiff", "TIF_ZUNO.EXE"},
    {"png", "PNG_ZUNO.EXE"}, {"webp", "WEBP_ZUNO.EXE"}, {"heif", "HEIF_ZUNO.EXE"},
};

void replayConverter(const char* program, const TempFolder& folder, const std::string& input) {
  folder.write("picture", input);
  RunOptions options;
  options.environment["KANTERO_COLOURSPACE"] = "0";
  RunResult r = runProgram(binFolder() + "/" + program,
                           {"KANTERO", folder.file("picture"), folder.file("out.knp")}, options);
  ASSERT_TRUE(!r.timedOut && r.signal == 0) << describeRun(r);
  if (r.exitCode == 0) {
    KnpFile knp = parseKnp(folder.read("out.knp"));
    EXPECT_TRUE(knp.ok) << knp.problem;
    return;
  }
  ASSERT_EQ(r.exitCode, 1) << describeRun(r);
  // Warnings may come first; the last line is the refusal.
  std::string lastLine = r.err;
  if (!lastLine.empty() && lastLine.back() == '\n') lastLine.pop_back();
  lastLine = lastLine.substr(lastLine.rfind('\n') + 1);
  const std::string prefix = std::string(program) + ": " + folder.file("picture") + ": ";
  EXPECT_EQ(lastLine.rfind(prefix, 0), 0u) << describeRun(r);
  EXPECT_GT(lastLine.size(), prefix.size()) << describeRun(r);
  EXPECT_FALSE(folder.exists("out.knp")) << "a refused picture left its output behind";
}

void replay(const std::string& target, const std::string& input) {
  TempFolder folder;
  const std::string printer = folder.file("printer.prn");
  if (target == "command_line") {
    // As in the fuzz target, the printer cannot be used, so that no run
    // gets further than the printer; only --help and --version end with 0.
    RunResult r = runKantero(folder, commandLineArguments(input), folder.file("none/printer.prn"));
    expectKanteroEndedCleanly(folder, r, {0, 1, 2, 3, 4});
  } else if (target == "knp_picture") {
    size_t rest = 0;
    std::vector<std::string> arguments = optionsLine(input, &rest);
    folder.write("P.KNP", input.substr(rest));
    arguments.push_back(folder.file("P.KNP"));
    expectKanteroEndedCleanly(folder, runKantero(folder, arguments, printer), {0, 1, 2, 3, 4});
  } else if (target == "size_file") {
    folder.write("S.fal", input);
    folder.write("S.Q0", rawPixels());
    RunResult r = runKantero(folder, {"-x40", "-y30", "-d4", folder.file("S")}, printer);
    expectKanteroEndedCleanly(folder, r, {0, 2, 3, 4});
  } else if (target == "dither_file" || target == "density_file") {
    const bool dither = target == "dither_file";
    folder.write(dither ? "T.dth" : "T.gma", input);
    folder.write("T.KNP", smallKnpPicture());
    RunResult r =
        runKantero(folder, {dither ? "-d0" : "-g0", "-x40", "-y30", folder.file("T.KNP")}, printer);
    expectKanteroEndedCleanly(folder, r, {0, 4});
  } else if (target == "stream_reader") {
    folder.write("stream.prn", input);
    RunResult r = runProgram(binFolder() + "/kantero-view",
                             {"-s", folder.file("stream.prn"), folder.file("page.png")});
    ASSERT_TRUE(!r.timedOut && r.signal == 0) << describeRun(r);
    // Read, or refused with the byte offset on standard error.
    EXPECT_TRUE(r.exitCode == 0 || (r.exitCode == 3 && !r.err.empty())) << describeRun(r);
  } else if (target == "raster_stream") {
    // The first byte picked the job's copies among others; the rest is the
    // stream, printed against a PPD of A4 as in the fuzz target.
    folder.write("queue.ppd",
                 "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                 "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                 "*DefaultImageableArea: A4\n*ImageableArea A4: \"9.5 49 585.5 793\"\n"
                 "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n");
    folder.write("job.ras", input.empty() ? input : input.substr(1));
    const int copies = input.empty() ? 1 : 1 + static_cast<unsigned char>(input[0]) % 3;
    RunOptions options;
    options.environment["PPD"] = folder.file("queue.ppd");
    options.timeLimitSeconds = 60;
    RunResult r = runProgram(
        binFolder() + "/rastertokantero",
        {"1", "user", "title", std::to_string(copies), "", folder.file("job.ras")}, options);
    ASSERT_TRUE(!r.timedOut && r.signal == 0) << describeRun(r);
    // Printed, or refused in an ERROR: line.
    EXPECT_TRUE(r.exitCode == 0 || (r.exitCode == 1 && r.err.find("ERROR: ") != std::string::npos))
        << describeRun(r);
  } else {
    for (const Converter& c : kConverters) {
      if (target == c.target) return replayConverter(c.program, folder, input);
    }
    ADD_FAILURE() << "no fuzz target is called " << target;
  }
}

struct Finding {
  std::string target;
  std::string name;
};

std::vector<Finding> keptFindings() {
  std::vector<Finding> findings;
  if (!fs::is_directory(regressionsFolder())) return findings;
  for (const auto& target : fs::directory_iterator(regressionsFolder())) {
    if (!target.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(target.path())) {
      if (file.is_regular_file()) {
        findings.push_back({target.path().filename(), file.path().filename()});
      }
    }
  }
  std::sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.target + "/" + a.name < b.target + "/" + b.name;
  });
  return findings;
}

class KeptFinding : public ::testing::TestWithParam<Finding> {};

TEST_P(KeptFinding, EndsCleanly) {
  const Finding& f = GetParam();
  replay(f.target, readFile(regressionsFolder() + "/" + f.target + "/" + f.name));
}

std::string testName(const ::testing::TestParamInfo<Finding>& info) {
  std::string name = info.param.target + "_" + info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptFinding, ::testing::ValuesIn(keptFindings()), testName);

// The findings the suite is known to hold are among those replayed, so that
// a moved or renamed folder cannot leave the replay with nothing to do.
TEST(KeptFindings, AreReplayed) {
  const std::vector<Finding> findings = keptFindings();
  auto kept = [&](const std::string& target, const std::string& name) {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding& f) { return f.target == target && f.name == name; });
  };
  // kantero-view drew a page row that has no data bytes by copying zero
  // bytes from the page's empty byte store, whose address is null: a page
  // whose one row is a data command with no data, ended by the page eject.
  EXPECT_TRUE(kept("stream_reader", "row-without-data-bytes.prn"));
  // The filter turned a page header's box in fractions of a point that
  // held no number (NaN) into dots, a conversion with no defined result.
  EXPECT_TRUE(kept("raster_stream", "box-of-nan.ras"));
}

}  // namespace
}  // namespace kantero::testing
