// SPDX-License-Identifier: Apache-2.0
// A CUPS queue, fed as one raw job. The queue is found and its state looked
// at when the printer is prepared; the pages are gathered as they come, and
// only the end of the job creates the CUPS job (titled as the run says),
// sends every page as its one document and finishes it. So a run that
// fails, is broken off or is killed, even by SIGKILL, leaves no job in the
// queue; a job whose document cannot be sent whole is cancelled.
//
// libcups is loaded only when a CUPS queue is the printer: it brings some
// thirty libraries with it, whose loading would otherwise cost every run
// several milliseconds, more than printing a page to a file takes.
#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

// The libcups functions used here, looked up once.
struct CupsLibrary {
  decltype(&::httpConnect2) httpConnect2;
  decltype(&::httpClose) httpClose;
  decltype(&::cupsServer) cupsServer;
  decltype(&::ippPort) ippPort;
  decltype(&::cupsEncryption) cupsEncryption;
  decltype(&::cupsGetDefault2) cupsGetDefault2;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest;
  decltype(&::cupsFreeDests) cupsFreeDests;
  decltype(&::cupsGetOption) cupsGetOption;
  decltype(&::cupsCreateJob) cupsCreateJob;
  decltype(&::cupsStartDocument) cupsStartDocument;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData;
  decltype(&::cupsFinishDocument) cupsFinishDocument;
  decltype(&::cupsCancelJob2) cupsCancelJob2;
  decltype(&::cupsLastErrorString) cupsLastErrorString;
  decltype(&::cupsLastError) cupsLastError;

  // False when libcups is not installed or lacks a function.
  bool load() {
    if (loaded_) return usable_;
    loaded_ = true;
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    usable_ = find(library, "httpConnect2", httpConnect2) &&
              find(library, "httpClose", httpClose) && find(library, "cupsServer", cupsServer) &&
              find(library, "ippPort", ippPort) &&
              find(library, "cupsEncryption", cupsEncryption) &&
              find(library, "cupsGetDefault2", cupsGetDefault2) &&
              find(library, "cupsGetNamedDest", cupsGetNamedDest) &&
              find(library, "cupsFreeDests", cupsFreeDests) &&
              find(library, "cupsGetOption", cupsGetOption) &&
              find(library, "cupsCreateJob", cupsCreateJob) &&
              find(library, "cupsStartDocument", cupsStartDocument) &&
              find(library, "cupsWriteRequestData", cupsWriteRequestData) &&
              find(library, "cupsFinishDocument", cupsFinishDocument) &&
              find(library, "cupsCancelJob2", cupsCancelJob2) &&
              find(library, "cupsLastErrorString", cupsLastErrorString) &&
              find(library, "cupsLastError", cupsLastError);
    return usable_;
  }

 private:
  template <typename F>
  static bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
  }
  bool loaded_ = false;
  bool usable_ = false;
};

CupsLibrary cups;

class CupsDestination final : public Destination {
 public:
  explicit CupsDestination(const std::string& queue) : queue_(queue) {}
  ~CupsDestination() override { closeConnection(); }

  // Ready when the spooler answers and knows the queue (or has a default
  // queue when none is named). A spooler that does not answer (or fails to
  // say) is a printer not switched on yet; one that answers that it has no
  // such queue, or no default queue, is told so at once: no wait would
  // change that.
  Readiness attempt() override {
    if (!cups.load()) {
      problem_ = "libcups (libcups.so.2) cannot be loaded";
      return Readiness::kUnusable;
    }
    closeConnection();
    if (!connect()) {
      problem_ = "no CUPS spooler answers at " + std::string(cups.cupsServer());
      return Readiness::kSwitchedOff;
    }
    const char* name = queue_.empty() ? cups.cupsGetDefault2(http_) : queue_.c_str();
    if (name == nullptr) {
      return notFound(
          "the spooler has no default queue; choose one with lpoptions -d NAME, or "
          "name it in KANTERO_PRINTER=cups:NAME");
    }
    dest_ = cups.cupsGetNamedDest(http_, name, nullptr);
    if (dest_ == nullptr) {
      return notFound("the spooler has no queue " + std::string(name) +
                      " (lpstat -p lists the queues); name one in KANTERO_PRINTER=cups:NAME, or "
                      "leave it unset for the default queue (lpoptions -d NAME)");
    }
    queueFound_ = dest_->name;
    return Readiness::kReady;
  }

  // Unusable when the queue is stopped or does not accept jobs.
  int initialise() override {
    const char* state = cups.cupsGetOption("printer-state", dest_->num_options, dest_->options);
    const char* accepting =
        cups.cupsGetOption("printer-is-accepting-jobs", dest_->num_options, dest_->options);
    if (state != nullptr && std::strcmp(state, "5") == 0) {
      problem_ = "the queue is stopped";
      return kStatusUnusable;
    }
    if (accepting != nullptr && std::strcmp(accepting, "false") == 0) {
      problem_ = "the queue does not accept jobs";
      return kStatusUnusable;
    }
    job_.clear();
    return kStatusReady;
  }

  Written write(const uint8_t* bytes, int count) override {
    job_.insert(job_.end(), bytes, bytes + count);
    return {};
  }

  // The pages are gathered until the job ends.
  Outcome finishPage() override { return Outcome::done(); }

  Outcome finishJob() override {
    // The connection made when the printer was prepared may have been idle
    // for as long as a conversion took: the job gets a fresh one.
    bool ok = connect();
    int job = 0;
    if (ok) job = cups.cupsCreateJob(http_, queueFound_.c_str(), title_.c_str(), 0, nullptr);
    ok = job != 0 && cups.cupsStartDocument(http_, queueFound_.c_str(), job, title_.c_str(),
                                            CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
    constexpr size_t kPiece = 1 << 16;
    for (size_t at = 0; ok && at < job_.size(); at += kPiece) {
      const size_t length = std::min(kPiece, job_.size() - at);
      ok = cups.cupsWriteRequestData(http_, reinterpret_cast<const char*>(job_.data() + at),
                                     length) == HTTP_STATUS_CONTINUE;
    }
    ok = ok && cups.cupsFinishDocument(http_, queueFound_.c_str()) == IPP_STATUS_OK;
    if (!ok) {
      problem_ = http_ == nullptr ? "no CUPS spooler answers"
                                  : std::string("the spooler did not take the job: ") +
                                        cups.cupsLastErrorString();
      if (job != 0) {
        // A fresh connection: the one the document went on may be broken.
        closeConnection();
        if (connect()) cups.cupsCancelJob2(http_, queueFound_.c_str(), job, 0);
      }
    }
    job_.clear();
    closeConnection();
    return ok ? Outcome::done() : Outcome::failed(0);
  }

  void nameJob(const std::string& title) override { title_ = title; }

  std::string name() const override {
    return queue_.empty() ? "the default CUPS queue" : "cups:" + queue_;
  }
  std::string problem() const override { return problem_; }

 private:
  bool connect() {
    if (http_ != nullptr) cups.httpClose(http_);
    http_ = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                              cups.cupsEncryption(), 1, 30000, nullptr);
    return http_ != nullptr;
  }

  // Why the spooler did not give the queue: unusable with `reason` when it
  // answered that there is none, not switched on when the request failed.
  Readiness notFound(const std::string& reason) {
    if (cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
      problem_ = reason;
      return Readiness::kUnusable;
    }
    problem_ =
        "the spooler did not say which queues it has: " + std::string(cups.cupsLastErrorString());
    return Readiness::kSwitchedOff;
  }

  void closeConnection() {
    if (dest_ != nullptr) cups.cupsFreeDests(1, dest_);
    dest_ = nullptr;
    if (http_ != nullptr) cups.httpClose(http_);
    http_ = nullptr;
  }

  std::string queue_;
  std::string title_ = "kantero";
  std::string problem_;
  std::string queueFound_;    // the queue attempt() found, the default queue's own name
  std::vector<uint8_t> job_;  // every page of the job as the printer is to get it
  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
};

}  // namespace

std::unique_ptr<Destination> makeCupsDestination(const std::string& queue) {
  return std::make_unique<CupsDestination>(queue);
}

}  // namespace kantero
