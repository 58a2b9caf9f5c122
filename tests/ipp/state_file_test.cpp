// SPDX-License-Identifier: Apache-2.0
// The state a stopped application left, put right before PAPPL loads it:
// which jobs print again, which do not, and in what order they stand.
#include "ipp/state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "support/temp_folder.h"

namespace kantero {
namespace {

// A state file of two printers, as PAPPL 1.3.1 writes it: jobs newest
// first, the one printing with its processing time.
constexpr const char* kState =
    "DNSSDName Kantero\n"
    "NextPrinterID 3\n"
    "<Printer did=\"MFG:Kantero;\" driver=\"kantero_300dpi\" id=\"1\" name=\"one\" "
    "uri=\"socket://printer\">\n"
    "MaxCompletedJobs 100\n"
    "Job created=\"100\" filename=\"/spool/p00001j000000003-c.jpg\" format=\"image/jpeg\" "
    "id=\"3\" name=\"c \\\"quoted\\\" state=\\\"5\\\"\" state=\"3\" username=\"u\"\n"
    "Job created=\"100\" filename=\"/spool/p00001j000000002-b.jpg\" format=\"image/jpeg\" "
    "id=\"2\" name=\"b\" state=\"3\" username=\"u\"\n"
    "Job created=\"100\" filename=\"/spool/p00001j000000001-a.jpg\" format=\"image/jpeg\" "
    "id=\"1\" name=\"a\" processing=\"101\" state=\"5\" username=\"u\"\n"
    "Job completed=\"90\" created=\"80\" id=\"0\" name=\"done\" state=\"9\" username=\"u\"\n"
    "</Printer>\n"
    "<Printer driver=\"kantero_360dpi\" id=\"2\" name=\"two\" uri=\"file:///out\">\n"
    "Job created=\"100\" format=\"image/pwg-raster\" id=\"5\" name=\"raster\" "
    "processing=\"101\" state=\"5\" username=\"u\"\n"
    "Job created=\"100\" filename=\"/spool/p00002j000000004-d.png\" format=\"image/png\" "
    "id=\"4\" name=\"d\" processing=\"101\" state=\"5\" username=\"u\"\n"
    "Job created=\"100\" filename=\"/spool/p00002j000000006-e.png\" format=\"image/png\" "
    "id=\"6\" name=\"e\" state=\"3\" username=\"u\"\n"
    "</Printer>\n";

// What kState becomes at time 500 when only printer 2's jobs had begun. Job 1 goes from state 5
// (processing) back to 3 (pending) and loses its processing time. Jobs 4, 5 and 6 become 8
// (aborted), with completed="500" put at the end of the line and any processing time kept. The
// state="5" quoted inside job 3's name must survive, so a plain search for that text would not do.
// Lines keep their order.
constexpr const char* kRepaired =
    "DNSSDName Kantero\n"
    "NextPrinterID 3\n"
    "<Printer did=\"MFG:Kantero;\" driver=\"kantero_300dpi\" id=\"1\" name=\"one\" "
    "uri=\"socket://printer\">\n"
    "MaxCompletedJobs 100\n"
    "Job created=\"100\" filename=\"/spool/p00001j000000003-c.jpg\" format=\"image/jpeg\" "
    "id=\"3\" name=\"c \\\"quoted\\\" state=\\\"5\\\"\" state=\"3\" username=\"u\"\n"
    "Job created=\"100\" filename=\"/spool/p00001j000000002-b.jpg\" format=\"image/jpeg\" "
    "id=\"2\" name=\"b\" state=\"3\" username=\"u\"\n"
    "Job created=\"100\" filename=\"/spool/p00001j000000001-a.jpg\" format=\"image/jpeg\" "
    "id=\"1\" name=\"a\" state=\"3\" username=\"u\"\n"
    "Job completed=\"90\" created=\"80\" id=\"0\" name=\"done\" state=\"9\" username=\"u\"\n"
    "</Printer>\n"
    "<Printer driver=\"kantero_360dpi\" id=\"2\" name=\"two\" uri=\"file:///out\">\n"
    "Job created=\"100\" format=\"image/pwg-raster\" id=\"5\" name=\"raster\" "
    "processing=\"101\" state=\"8\" username=\"u\" completed=\"500\"\n"
    "Job created=\"100\" filename=\"/spool/p00002j000000004-d.png\" format=\"image/png\" "
    "id=\"4\" name=\"d\" processing=\"101\" state=\"8\" username=\"u\" completed=\"500\"\n"
    "Job created=\"100\" filename=\"/spool/p00002j000000006-e.png\" format=\"image/png\" "
    "id=\"6\" name=\"e\" state=\"8\" username=\"u\" completed=\"500\"\n"
    "</Printer>\n";

// Job 6 shows that the callback outweighs the recorded state: it stands as pending (3), yet is
// aborted because printing had begun. Job 5 is aborted without being asked about.
TEST(RepairedState, RequeuesWhatNeverPrintedAndAbortsWhatDid) {
  // Printer 2's jobs 4 and 6 had begun to print; nothing of printer 1's.
  std::set<std::pair<int, int>> asked;
  // The set drops repeated questions and sorts the rest, so the check below fixes which jobs are
  // looked up, not how often or in what order.
  const JobBegunToPrint begun = [&asked](int printer, int job, const std::string& file) {
    asked.insert({printer, job});
    EXPECT_FALSE(file.empty());
    return printer == 2;
  };
  EXPECT_EQ(repairedState(kState, begun, 500), kRepaired);
  // Only jobs that could still print are looked up; a raster job has no
  // file to look beside.
  EXPECT_EQ(asked, (std::set<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 6}}));
}

// The text must come back byte for byte. A finished job keeps its own completed time even though
// the callback says nothing had begun and the time given is 0.
TEST(RepairedState, LeavesAStateWithNothingToPutRightAsItIs) {
  const std::string plain =
      "DNSSDName Kantero\n<Printer id=\"1\" name=\"one\">\n"
      "Job completed=\"9\" created=\"1\" id=\"1\" name=\"x\" state=\"9\" username=\"u\"\n"
      "</Printer>\n";
  EXPECT_EQ(repairedState(
                plain, [](int, int, const std::string&) { return false; }, 0),
            plain);
  EXPECT_EQ(repairedState(
                "", [](int, int, const std::string&) { return false; }, 0),
            "");
}

// The same repair on real files, where the mark takes the callback's place: a job's mark has the
// name of its file with .printing instead of the extension. Job 2 has one and is aborted, job 1
// has none and stays pending.
TEST(RepairStateFile, LooksForTheMarksBesideTheJobsFilesAndRemovesThem) {
  testing::TempFolder folder;
  const std::string spool = folder.file("spool");
  mkdir(spool.c_str(), 0700);
  folder.write("spool/p00001j000000001-a.jpg", "picture");
  folder.write("spool/p00001j000000002-b.jpg", "picture");
  // The mark is empty, so its being there is what counts.
  folder.write("spool/p00001j000000002-b.printing", "");
  const std::string state =
      "<Printer id=\"1\" name=\"one\">\n"
      "Job filename=\"" +
      spool +
      "/p00001j000000002-b.jpg\" id=\"2\" processing=\"5\" "
      "state=\"5\"\n"
      "Job filename=\"" +
      spool +
      "/p00001j000000001-a.jpg\" id=\"1\" state=\"3\"\n"
      "</Printer>\n";
  folder.write("app.state", state);
  // The mode is set by hand so that the check at the end shows it is still 0600 after the repair,
  // whatever the umask gives new files.
  chmod(folder.file("app.state").c_str(), 0600);
  std::string problem;
  ASSERT_TRUE(repairStateFile(folder.file("app.state"), &problem)) << problem;
  const std::string repaired = folder.read("app.state");
  // The search stops at the state because repairStateFile is given no time, so the completed value
  // behind it is not known here.
  EXPECT_NE(repaired.find("id=\"2\" processing=\"5\" state=\"8\""), std::string::npos) << repaired;
  EXPECT_NE(repaired.find("id=\"1\" state=\"3\""), std::string::npos) << repaired;
  EXPECT_FALSE(folder.exists("spool/p00001j000000002-b.printing"));
  struct stat info;
  ASSERT_EQ(stat(folder.file("app.state").c_str(), &info), 0);
  // st_mode also holds the file type, which the mask removes before the permissions are compared.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // No state yet: nothing to do.
  EXPECT_TRUE(repairStateFile(folder.file("none.state"), &problem));
}

}  // namespace
}  // namespace kantero
