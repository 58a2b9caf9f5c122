// A CUPS queue, fed as one raw job: the job is created when the printer is
// initialised, each block is added to its document, and the page eject
// finishes the document so that the job prints.
#include <cups/cups.h>

#include <cstring>

#include "printer/destination.h"

namespace kantero {
namespace {

class CupsDestination final : public Destination {
 public:
  void target(const char* queue) { queue_ = queue; }

  // Ready when the spooler answers and knows the queue (or has a default
  // queue when none is named).
  Readiness attempt() override {
    closeConnection();
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                         nullptr);
    if (http_ == nullptr) return Readiness::kSwitchedOff;
    const char* name = queue_;
    if (name == nullptr || *name == '\0') name = cupsGetDefault2(http_);
    if (name == nullptr) return Readiness::kSwitchedOff;
    dest_ = cupsGetNamedDest(http_, name, nullptr);
    if (dest_ == nullptr) return Readiness::kSwitchedOff;
    return Readiness::kReady;
  }

  // 2 when the queue is stopped, does not accept jobs, or refuses the job.
  int initialise() override {
    const char* state = cupsGetOption("printer-state", dest_->num_options, dest_->options);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest_->num_options, dest_->options);
    if ((state != nullptr && std::strcmp(state, "5") == 0) ||
        (accepting != nullptr && std::strcmp(accepting, "false") == 0)) {
      return 2;
    }
    job_ = cupsCreateJob(http_, dest_->name, "kantero", 0, nullptr);
    if (job_ == 0) return 2;
    if (cupsStartDocument(http_, dest_->name, job_, "kantero", CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
      return 2;
    }
    return 0;
  }

  int write(const uint8_t* bytes, int count) override {
    if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes),
                             static_cast<size_t>(count)) != HTTP_STATUS_CONTINUE) {
      return count;
    }
    return 0;
  }

  bool finishPage() override {
    bool ok = cupsFinishDocument(http_, dest_->name) == IPP_STATUS_OK;
    closeConnection();
    return ok;
  }

 private:
  void closeConnection() {
    if (dest_ != nullptr) cupsFreeDests(1, dest_);
    dest_ = nullptr;
    if (http_ != nullptr) httpClose(http_);
    http_ = nullptr;
  }

  const char* queue_ = nullptr;
  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
  int job_ = 0;
};

CupsDestination theQueue;

}  // namespace

Destination& cupsDestination(const char* queue) {
  theQueue.target(queue);
  return theQueue;
}

}  // namespace kantero
