// SPDX-License-Identifier: Apache-2.0
// The printer application where things go wrong: a job cancelled while a
// slow printer takes its pages, pages it cannot print, a restart with jobs
// still queued or half printed, a printer that goes away, two printers at
// once, jobs that arrive together, raster jobs refused by a busy printer
// while the state is saved.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ipp/raster_documents.h"
#include "support/printed_stream.h"
#include "support/printer_application.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

// A network printer played by the test on 127.0.0.1:port: it takes each
// connection's bytes `chunk` at a time, pausing between reads (a slow
// printer), and may hang up on its first connection after hangUpAfter
// bytes (a printer switched off in the middle of a job).
class TestPrinter {
 public:
  explicit TestPrinter(int port, size_t chunk = 1 << 20, int pauseMilliseconds = 0,
                       size_t hangUpAfter = 0)
      : chunk_(chunk), pause_(pauseMilliseconds), hangUpAfter_(hangUpAfter) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (pause_ > 0 || hangUpAfter_ > 0) {
      int size = 16384;
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd_, 8) == 0;
    thread_ = std::thread([this] { serve(); });
  }
  ~TestPrinter() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }

  bool ok() const { return ok_; }
  // What each connection sent so far, the one still open last.
  std::vector<std::string> connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
  }
  size_t ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }
  // Waits until `count` connections have ended; false when the limit passed.
  bool waitForEnded(size_t count, double seconds = 60) {
    const double deadline = monotonicSeconds() + seconds;
    while (ended() < count) {
      if (monotonicSeconds() > deadline) return false;
      pauseMilliseconds(20);
    }
    return true;
  }
  // Waits until the open connection has taken `bytes`.
  bool waitForBytes(size_t bytes, double seconds = 60) {
    const double deadline = monotonicSeconds() + seconds;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connections_.empty() && connections_.back().size() >= bytes) return true;
      }
      if (monotonicSeconds() > deadline) return false;
      pauseMilliseconds(10);
    }
  }

 private:
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void serve() {
    while (readable(fd_)) {
      const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      size_t index;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back();
        index = connections_.size() - 1;
      }
      const size_t limit = index == 0 && hangUpAfter_ > 0 ? hangUpAfter_ : SIZE_MAX;
      std::vector<char> buffer(chunk_);
      size_t taken = 0;
      while (taken < limit && readable(connection)) {
        const ssize_t n = recv(connection, buffer.data(), std::min(chunk_, limit - taken), 0);
        if (n <= 0) break;
        taken += static_cast<size_t>(n);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          connections_[index].append(buffer.data(), static_cast<size_t>(n));
        }
        if (pause_ > 0) pauseMilliseconds(pause_);
      }
      // Bytes left unread make this close a reset, as a printer switched
      // off would.
      close(connection);
      std::lock_guard<std::mutex> lock(mutex_);
      ++ended_;
    }
  }

  size_t chunk_;
  int pause_;
  size_t hangUpAfter_;
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> connections_;
  size_t ended_ = 0;
  std::thread thread_;
};

// The byte offsets at which each page of a stream ends (after its eject).
std::vector<size_t> pageEnds(const std::string& stream) {
  std::vector<size_t> ends;
  size_t at = 0;
  for (const Command& c : parseStream(stream).commands) {
    at += c.bytes;
    if (c.kind == Command::kEject) ends.push_back(at);
  }
  return ends;
}

RasterDocument a4Pages(int pages) {
  RasterDocument d;
  d.pages = pages;
  d.width = 2400;
  d.height = 3100;
  return d;
}

// What kantero prints of the picture with the printer's default density
// (the identity, -g1).
std::string kanteroPrints(const std::string& picture) {
  TempFolder folder;
  mkdir(folder.file("tmp").c_str(), 0700);
  const RunResult r =
      runProgram(kanteroProgram(), {"-g1", picture},
                 kanteroOptions(folder.path(), folder.file("kantero.prn"), folder.file("tmp")));
  EXPECT_EQ(r.exitCode, 0) << describeRun(r);
  return folder.read("kantero.prn");
}

std::string readFileOrEmpty(const std::string& path) {
  try {
    return readFile(path);
  } catch (const std::exception&) {
    return "";
  }
}

std::string socketUri(int port) { return "socket://127.0.0.1:" + std::to_string(port); }

class Faults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app_.problem().empty()) << app_.problem(); }

  // The state of job `id` of printer as the jobs sub-command lists it.
  std::string jobState(const std::string& printer, int id) {
    const RunResult r = app_.command({"jobs", "-d", printer});
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.compare(0, std::to_string(id).size() + 1, std::to_string(id) + " ") == 0) {
        std::istringstream words(line);
        std::string number, state;
        words >> number >> state;
        return state;
      }
    }
    return "";
  }
  bool waitForJobState(const std::string& printer, int id, const std::string& state,
                       double seconds = 60) {
    const double deadline = monotonicSeconds() + seconds;
    while (jobState(printer, id) != state) {
      if (monotonicSeconds() > deadline) return false;
      pauseMilliseconds(50);
    }
    return true;
  }

  PrinterApplication app_;
};

TEST_F(Faults, ACancelOnASlowPrinterLeavesWholePagesEachEjected) {
  TempFolder folder;
  const int pages = 6;
  writeRaster(folder.file("six.pwg"), a4Pages(pages));
  ASSERT_EQ(app_.addPrinter("file", "kantero_300dpi", app_.outDevice()), "");
  const PrintedJob whole =
      printWithIpptool(app_.uri("file"), folder.file("six.pwg"), "image/pwg-raster", "whole");
  ASSERT_EQ(whole.state, "completed") << whole.report;
  const std::string full = app_.printed("whole");
  const std::vector<size_t> ends = pageEnds(full);
  ASSERT_EQ(ends.size(), static_cast<size_t>(pages));

  const int port = freeLoopbackPort();
  TestPrinter slow(port, 64 * 1024, 40);
  ASSERT_TRUE(slow.ok());
  ASSERT_EQ(app_.addPrinter("slow", "kantero_300dpi", socketUri(port)), "");
  PrintedJob cancelled;
  std::thread printing([&] {
    cancelled =
        printWithIpptool(app_.uri("slow"), folder.file("six.pwg"), "image/pwg-raster", "cancelled");
  });
  // Into the second page: the first has gone out whole.
  ASSERT_TRUE(slow.waitForBytes(ends[0] + 200000)) << app_.logTail();
  const RunResult cancel = app_.command({"cancel", "-d", "slow"});
  printing.join();
  EXPECT_EQ(cancel.exitCode, 0) << describeRun(cancel);
  EXPECT_EQ(cancelled.state, "canceled") << cancelled.report << app_.logTail();
  ASSERT_TRUE(slow.waitForEnded(1)) << app_.logTail();

  const std::string received = slow.connections().front();
  size_t wholePages = 0;
  while (wholePages < ends.size() && ends[wholePages] < received.size()) ++wholePages;
  ASSERT_LT(wholePages, ends.size()) << "nothing was cancelled";
  ASSERT_EQ(received.size(), ends[wholePages]) << "a page was cut";
  EXPECT_GE(wholePages + 1, 2u);
  EXPECT_TRUE(received == full.substr(0, received.size()));
}

struct Refusal {
  const char* name;
  RasterDocument page;
  const char* reasonHas;
};

RasterDocument typed(RasterType type, int dpi = 300) {
  RasterDocument d = a4Pages(1);
  d.type = type;
  d.dpi = dpi;
  return d;
}

const Refusal kRefusals[] = {
    {"black_1", typed(RasterType::kBlack1), "1-bit black (black_1)"},
    {"colour", typed(RasterType::kSrgb8), "in colour"},
    {"600dpi", typed(RasterType::kSgray8, 600), "at 600x600 dpi"},
};

TEST_F(Faults, PagesItCannotPrintAreRefusedWithTheReasonAndNothingPrinted) {
  ASSERT_EQ(app_.addPrinter("file", "kantero_300dpi", app_.outDevice()), "");
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.name);
    TempFolder folder;
    writeRaster(folder.file("page.pwg"), r.page);
    const PrintedJob job =
        printWithIpptool(app_.uri("file"), folder.file("page.pwg"), "image/pwg-raster", r.name);
    EXPECT_EQ(job.state, "aborted") << job.report;
    EXPECT_NE(job.message.find(r.reasonHas), std::string::npos) << job.message;
    EXPECT_EQ(app_.printed(r.name), "") << "something of the page was printed";
  }
  // The printer goes on printing what it can.
  TempFolder folder;
  writeRaster(folder.file("grey.pwg"), a4Pages(1));
  EXPECT_EQ(printWithIpptool(app_.uri("file"), folder.file("grey.pwg"), "image/pwg-raster", "after")
                .state,
            "completed");
}

const char* const kQueuedPictures[] = {
    "jpeg/libjpeg-turbo/testorig.jpg",
    "png/netpbm_rgba16.png",
    "jpeg/exif-orientation-examples/Landscape_6.jpg",
};

TEST_F(Faults, JobsQueuedAcrossARestartPrintOnceEach) {
  const int port = freeLoopbackPort();
  ASSERT_EQ(app_.addPrinter("later", "kantero_300dpi", socketUri(port)), "");
  for (const char* picture : kQueuedPictures) {
    const RunResult r = app_.command({"submit", "-d", "later", samplesFolder() + "/" + picture});
    ASSERT_EQ(r.exitCode, 0) << describeRun(r);
  }
  // The first job waits for the printer, which is not there.
  const double deadline = monotonicSeconds() + 20;
  while (app_.log().find("Waiting for socket://") == std::string::npos) {
    ASSERT_LT(monotonicSeconds(), deadline) << app_.logTail();
    pauseMilliseconds(20);
  }
  app_.stop(3);

  TestPrinter printer(port);
  ASSERT_TRUE(printer.ok());
  app_.start();
  ASSERT_TRUE(app_.problem().empty()) << app_.problem();
  ASSERT_TRUE(printer.waitForEnded(3)) << app_.logTail();
  // PAPPL 1.3.1 starts the newest queued job first, so the order is not
  // looked at: each job prints once, whole.
  std::vector<std::string> received = printer.connections();
  ASSERT_EQ(received.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kQueuedPictures[i]);
    const std::string expected = kanteroPrints(samplesFolder() + "/" + kQueuedPictures[i]);
    EXPECT_EQ(std::count(received.begin(), received.end(), expected), 1);
    EXPECT_TRUE(waitForJobState("later", static_cast<int>(i) + 1, "completed"));
  }
  // Nothing more comes.
  pauseMilliseconds(500);
  EXPECT_EQ(printer.connections().size(), 3u);
}

TEST_F(Faults, AJobThatBeganToPrintWhenTheApplicationDiedIsNotPrintedAgain) {
  const int port = freeLoopbackPort();
  const std::string big = sourceFolder() + "/samples/sunset_by_Aitzol_Berasategi_4272x2848.jpg";
  const std::string next = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  {
    TestPrinter slow(port, 2 * 1024, 50);
    ASSERT_TRUE(slow.ok());
    ASSERT_EQ(app_.addPrinter("slow", "kantero_300dpi", socketUri(port)), "");
    ASSERT_EQ(app_.command({"submit", "-d", "slow", big}).exitCode, 0);
    ASSERT_EQ(app_.command({"submit", "-d", "slow", next}).exitCode, 0);
    ASSERT_TRUE(slow.waitForBytes(20000)) << app_.logTail();
    // Once the state holds the second job, the application dies in the
    // middle of the first.
    const std::string state = app_.folder().file("state/kantero-printer-app.state");
    const double deadline = monotonicSeconds() + 10;
    while (readFileOrEmpty(state).find("id=\"2\"") == std::string::npos) {
      ASSERT_LT(monotonicSeconds(), deadline) << "the state never held the second job";
      pauseMilliseconds(20);
    }
    ASSERT_LT(slow.connections().front().size(), kanteroPrints(big).size());
    kill(app_.pid(), SIGKILL);
    app_.stop(1);
  }
  TestPrinter printer(port);
  ASSERT_TRUE(printer.ok());
  app_.start();
  ASSERT_TRUE(app_.problem().empty()) << app_.problem();
  EXPECT_TRUE(waitForJobState("slow", 1, "aborted")) << app_.logTail();
  ASSERT_TRUE(printer.waitForEnded(1)) << app_.logTail();
  pauseMilliseconds(500);
  const std::vector<std::string> received = printer.connections();
  ASSERT_EQ(received.size(), 1u) << "the half printed job was printed again";
  EXPECT_TRUE(received[0] == kanteroPrints(next));
  EXPECT_TRUE(waitForJobState("slow", 2, "completed"));
}

TEST_F(Faults, APrinterThatGoesAwayFailsItsJobWithTheReasonAndNotTheNext) {
  const int port = freeLoopbackPort();
  TestPrinter printer(port, 1 << 20, 0, 20000);
  ASSERT_TRUE(printer.ok());
  ASSERT_EQ(app_.addPrinter("away", "kantero_300dpi", socketUri(port)), "");
  const std::string picture = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  ASSERT_EQ(app_.command({"submit", "-d", "away", picture}).exitCode, 0);
  ASSERT_EQ(app_.command({"submit", "-d", "away", picture}).exitCode, 0);
  EXPECT_TRUE(waitForJobState("away", 1, "aborted")) << app_.logTail();
  EXPECT_TRUE(waitForJobState("away", 2, "completed")) << app_.logTail();
  EXPECT_NE(
      app_.log().find("did not take all the data: socket://127.0.0.1:" + std::to_string(port)),
      std::string::npos)
      << app_.logTail();
  ASSERT_TRUE(printer.waitForEnded(2));
  EXPECT_TRUE(printer.connections()[1] == kanteroPrints(picture));
}

TEST_F(Faults, TwoPrintersPrintingAtOnceGiveTheBytesOfSingleRuns) {
  ASSERT_EQ(app_.addPrinter("one", "kantero_300dpi", app_.outDevice()), "");
  ASSERT_EQ(app_.addPrinter("two", "kantero_360dpi", app_.outDevice()), "");
  TempFolder folder;
  writeRaster(folder.file("a.pwg"), a4Pages(3));
  RasterDocument sheet360;
  sheet360.width = 2976;
  sheet360.height = 4209;
  sheet360.dpi = 360;
  sheet360.pages = 3;
  writeRaster(folder.file("b.pwg"), sheet360);
  ASSERT_EQ(
      printWithIpptool(app_.uri("one"), folder.file("a.pwg"), "image/pwg-raster", "a-alone").state,
      "completed");
  ASSERT_EQ(
      printWithIpptool(app_.uri("two"), folder.file("b.pwg"), "image/pwg-raster", "b-alone").state,
      "completed");
  PrintedJob a, b;
  std::thread first([&] {
    a = printWithIpptool(app_.uri("one"), folder.file("a.pwg"), "image/pwg-raster", "a-together");
  });
  std::thread second([&] {
    b = printWithIpptool(app_.uri("two"), folder.file("b.pwg"), "image/pwg-raster", "b-together");
  });
  first.join();
  second.join();
  EXPECT_EQ(a.state, "completed") << a.report;
  EXPECT_EQ(b.state, "completed") << b.report;
  EXPECT_FALSE(app_.printed("a-alone").empty());
  EXPECT_TRUE(app_.printed("a-alone") == app_.printed("a-together"));
  EXPECT_TRUE(app_.printed("b-alone") == app_.printed("b-together"));
}

// Jobs that arrive together. PAPPL 1.3.1 may start several jobs of one
// printer at once, or one job twice (each arrival looks for a job to start
// before the one started last has marked the printer busy), and it closes
// a file: device at the end of every job, under the feet of the others.
// Every job prints once and whole, as kantero prints the picture, stands
// once among the printer's jobs, and the server lives on. (Raster jobs are
// left out: PAPPL refuses a raster job that arrives while the printer is
// busy, which the next test looks at.)
TEST_F(Faults, JobsArrivingTogetherPrintOneAfterAnotherEachOnceAndWhole) {
  ASSERT_EQ(app_.addPrinter("file", "kantero_300dpi", app_.outDevice()), "");
  const std::string picture = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  constexpr int kJobs = 16;
  std::vector<PrintedJob> jobs(kJobs);
  std::vector<std::thread> clients;
  for (int i = 0; i < kJobs; ++i) {
    clients.emplace_back([&, i] {
      jobs[i] = printWithIpptool(app_.uri("file"), picture, "image/jpeg",
                                 "together-" + std::to_string(i));
    });
  }
  for (std::thread& client : clients) client.join();
  ASSERT_EQ(kill(app_.pid(), 0), 0) << "the server has ended: " << app_.logTail();
  const std::string expected = kanteroPrints(picture);
  for (int i = 0; i < kJobs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jobs[i].state, "completed") << jobs[i].report << app_.logTail();
    EXPECT_TRUE(app_.printed("together-" + std::to_string(i)) == expected);
  }
  std::map<std::string, int> listed;
  std::istringstream lines(app_.command({"jobs", "-d", "file"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string id;
    if (words >> id) ++listed[id];
  }
  EXPECT_EQ(listed.size(), static_cast<size_t>(kJobs));
  for (const auto& [id, times] : listed) EXPECT_EQ(times, 1) << "job " << id;
}

// Sends Print-Job requests for `file`, a PWG raster page, on a connection
// of its own until `stop`, and counts the answers by their status; a
// request that has no answer within 20 s counts as unanswered.
struct RasterStorm {
  int busy = 0;
  int other = 0;
  int unanswered = 0;
};

void sendRasterJobs(int port, const std::string& uri, const std::string& file,
                    const std::atomic<bool>& stop, RasterStorm* storm) {
  http_t* http =
      httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (http == nullptr) {
    ++storm->unanswered;
    return;
  }
  httpSetTimeout(http, 20, nullptr, nullptr);
  while (!stop) {
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "image/pwg-raster");
    ipp_t* response = cupsDoFileRequest(http, request, "/ipp/print", file.c_str());
    if (response == nullptr) {
      ++storm->unanswered;
      break;
    }
    if (ippGetStatusCode(response) == IPP_STATUS_ERROR_BUSY) {
      ++storm->busy;
    } else {
      ++storm->other;
    }
    ippDelete(response);
  }
  httpClose(http);
}

// PAPPL refuses a raster job that arrives while the printer prints
// another, and aborts the job so made; the server saves its state each
// second while jobs come and go. An abort that met a save once in a while
// stopped the server for good. Here clients send raster jobs as fast as
// they are refused while a picture job waits for its printer, for many
// seconds of saves: every one is answered busy, a job queued meanwhile is
// saved as pending while the refusals go on, and once the printer is there
// both pictures print.
TEST_F(Faults, RasterJobsRefusedAsBusyWhileTheStateIsSavedLeaveTheServerAnswering) {
  const int port = freeLoopbackPort();
  ASSERT_EQ(app_.addPrinter("later", "kantero_300dpi", socketUri(port)), "");
  const std::string picture = samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg";
  ASSERT_EQ(app_.command({"submit", "-d", "later", picture}).exitCode, 0);
  for (const double deadline = monotonicSeconds() + 20;
       app_.log().find("Waiting for socket://") == std::string::npos;) {
    ASSERT_LT(monotonicSeconds(), deadline) << app_.logTail();
    pauseMilliseconds(20);
  }

  TempFolder folder;
  RasterDocument page;
  page.width = 120;
  page.height = 160;
  writeRaster(folder.file("small.pwg"), page);
  constexpr int kClients = 6;
  std::atomic<bool> stop{false};
  std::vector<RasterStorm> storms(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back(sendRasterJobs, app_.port(), app_.uri("later"), folder.file("small.pwg"),
                         std::cref(stop), &storms[static_cast<size_t>(i)]);
  }
  pauseMilliseconds(2000);
  const RunResult queued = app_.command({"submit", "-d", "later", picture}, 30);
  EXPECT_EQ(queued.exitCode, 0) << describeRun(queued) << app_.logTail();
  const std::string state = app_.folder().file("state/kantero-printer-app.state");
  bool saved = false;
  for (const double deadline = monotonicSeconds() + 15; !saved && monotonicSeconds() < deadline;) {
    pauseMilliseconds(100);
    std::istringstream lines(readFileOrEmpty(state));
    for (std::string line; std::getline(lines, line);) {
      saved = saved || (line.find("name=\"testorig.jpg\"") != std::string::npos &&
                        line.find(" state=\"3\"") != std::string::npos);
    }
  }
  EXPECT_TRUE(saved) << readFileOrEmpty(state).substr(0, 4000);
  pauseMilliseconds(2000);
  stop = true;
  for (std::thread& client : clients) client.join();

  RasterStorm total;
  for (const RasterStorm& storm : storms) {
    total.busy += storm.busy;
    total.other += storm.other;
    total.unanswered += storm.unanswered;
  }
  EXPECT_EQ(total.unanswered, 0) << "the server stopped answering";
  EXPECT_EQ(total.other, 0);
  EXPECT_GT(total.busy, 0);
  TestPrinter printer(port);
  ASSERT_TRUE(printer.ok());
  EXPECT_TRUE(printer.waitForEnded(2, 30)) << app_.logTail();
  const std::string expected = kanteroPrints(picture);
  for (const std::string& received : printer.connections()) EXPECT_TRUE(received == expected);
}

}  // namespace
}  // namespace kantero::testing
