// SPDX-License-Identifier: Apache-2.0
// IPP Everywhere conformance, with CUPS's own suite (ipp-everywhere.test,
// which takes in ipp-2.0.test and ipp-1.1.test) against a printer of each
// driver.
//
// Run as installed, the suite must end with no failure. Its skips there:
// Print-URI and Send-URI (and the tests around them), which PAPPL does not
// offer; and ipptool stops reading a file at the first document it cannot
// find, since Debian ships none of the suite's sample documents, so the
// sample prints and what follows them do not run at all. Run again in a
// folder that holds the suite with documents of the test's own (a grey and
// a colour JPEG, PWG raster samples of sgray_8 at the printer's resolution,
// empty stand-ins for the documents of formats the printer does not take,
// whose tests the suite skips), every test runs; the one failure there is
// PAPPL 1.3.1's: its answer to a Print-Job that holds the job
// (job-hold-until) has no job-state-reasons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ipp/raster_documents.h"
#include "support/printer_application.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

constexpr const char* kSuiteFolder = "/usr/share/cups/ipptool";
constexpr const char* kSuiteFiles[] = {"ipp-everywhere.test", "ipp-2.0.test", "ipp-1.1.test"};

struct SuiteResult {
  std::set<std::string> failed;
  std::set<std::string> skipped;
  int passed = 0;
  std::string report;
};

// The tests of an ipptool -t report by their result.
SuiteResult resultOf(const RunResult& run) {
  SuiteResult result;
  result.report = run.out + run.err;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.rfind('[');
    if (open == std::string::npos || line.back() != ']') continue;
    std::string name = line.substr(0, open);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string verdict = line.substr(open);
    if (verdict == "[PASS]") ++result.passed;
    if (verdict == "[FAIL]") result.failed.insert(name);
    if (verdict == "[SKIP]") result.skipped.insert(name);
  }
  return result;
}

// The suite ends within seconds (a quarter of a minute in a sanitizer
// build); one that has not ended in five minutes never will: the server
// answers no more (as it once did when it saved its state while it
// refused a raster job as busy), and that is said as the failure.
SuiteResult runSuite(const std::string& folder, const std::string& uri, const std::string& file) {
  RunOptions options;
  options.workingFolder = folder;
  options.timeLimitSeconds = 300;
  const RunResult run = runProgram(
      "/usr/bin/ipptool",
      {"-T", "30", "-V", "2.0", "-I", "-t", "-f", file, uri, folder + "/ipp-everywhere.test"},
      options);
  SuiteResult result = resultOf(run);
  if (run.timedOut) result.failed.insert("the suite did not end within five minutes");
  return result;
}

class Conformance : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.problem().empty()) << app_.problem();
    ASSERT_EQ(app_.addPrinter("everywhere", GetParam(), app_.outDevice()), "");
    // The suite wants printer-up-time above 0, which it is from the
    // second second on.
    pauseMilliseconds(1200);
  }
  PrinterApplication app_;
};

TEST_P(Conformance, TheSuiteAsInstalledPasses) {
  const std::string picture = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  const SuiteResult result = runSuite(kSuiteFolder, app_.uri("everywhere"), picture);
  EXPECT_TRUE(result.failed.empty()) << result.report << app_.logTail();
  EXPECT_GT(result.passed, 30) << result.report;
  // What PAPPL does not offer.
  for (const std::string& skipped : result.skipped) {
    EXPECT_TRUE(skipped.find("URI") != std::string::npos ||
                skipped.find("Cancel-Job Operation") != std::string::npos ||
                skipped.find("Create-Job Operation") != std::string::npos)
        << "skipped: " << skipped;
  }
}

TEST_P(Conformance, TheWholeSuiteRunsWithDocumentsOfItsOwn) {
  TempFolder folder;
  for (const char* file : kSuiteFiles) {
    writeFile(folder.file(file), readFile(std::string(kSuiteFolder) + "/" + file));
  }
  // Every document the suite names, empty until it gets content below.
  std::set<std::string> documents;
  for (const char* file : kSuiteFiles) {
    std::istringstream lines(folder.read(file));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string keyword, name;
      words >> keyword >> name;
      if (keyword == "FILE" && name.find('$') == std::string::npos) documents.insert(name);
    }
  }
  for (const std::string& name : documents) {
    std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
    folder.write(name, "");
  }
  folder.write("color.jpg", readFile(samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg"));
  folder.write("gray.jpg", readFile(samplesFolder() + "/jpeg/libjpeg-turbo/testimggray.jpg"));
  const int dpi = std::string(GetParam()) == "kantero_360dpi" ? 360 : 300;
  const std::string samples = "pwg-raster-samples-" + std::to_string(dpi) + "dpi/sgray-8/";
  struct Sample {
    const char* name;
    const char* media;
  };
  for (const Sample& s :
       {Sample{"document-a4", "iso_a4_210x297mm"}, Sample{"onepage-a4", "iso_a4_210x297mm"},
        Sample{"document-letter", "na_letter_8.5x11in"},
        Sample{"onepage-letter", "na_letter_8.5x11in"},
        Sample{"color.jpg-4x6", "na_index-4x6_4x6in"},
        Sample{"gray.jpg-4x6", "na_index-4x6_4x6in"}}) {
    const pwg_media_t* media = pwgMediaForPWG(s.media);
    RasterDocument d;
    d.dpi = dpi;
    d.width = media->width * dpi / 2540;
    d.height = media->length * dpi / 2540;
    d.pages = std::string(s.name).compare(0, 8, "document") == 0 ? 2 : 1;
    writeRaster(folder.file(samples + s.name + "-sgray-8-" + std::to_string(dpi) + "dpi.pwg"), d);
  }

  const SuiteResult result = runSuite(folder.path(), app_.uri("everywhere"), "color.jpg");
  EXPECT_EQ(result.failed, std::set<std::string>{"Print-Job with job-hold-until"})
      << result.report << app_.logTail();
  // The sample prints of the printer's own raster ran.
  for (const char* name : {"Print document-a4 @ ", "Print onepage-letter @ "}) {
    const std::string test = name + std::to_string(dpi) + "dpi, sgray-8";
    EXPECT_EQ(result.skipped.count(test), 0u) << test << "\n" << result.report;
    EXPECT_NE(result.report.find(test), std::string::npos) << test;
  }
  EXPECT_GT(result.passed, 50) << result.report;
}

INSTANTIATE_TEST_SUITE_P(Drivers, Conformance,
                         ::testing::Values("kantero_300dpi", "kantero_360dpi"),
                         [](const ::testing::TestParamInfo<const char*>& driver) {
                           return std::string(driver.param).substr(8);
                         });

}  // namespace
}  // namespace kantero::testing
