// A CUPS queue, fed as one raw job: the job is created when the printer is
// initialised, each block is added to its document, and the page eject
// finishes the document so that the job prints.
//
// libcups is loaded only when a CUPS queue is the printer: it brings some
// thirty libraries with it, whose loading would otherwise cost every run
// several milliseconds, more than printing a page to a file takes.
#include <cups/cups.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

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
              find(library, "cupsFinishDocument", cupsFinishDocument);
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
  // queue when none is named).
  Readiness attempt() override {
    if (!cups.load()) return Readiness::kUnusable;
    closeConnection();
    http_ = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                              cups.cupsEncryption(), 1, 30000, nullptr);
    if (http_ == nullptr) return Readiness::kSwitchedOff;
    const char* name = queue_.empty() ? cups.cupsGetDefault2(http_) : queue_.c_str();
    if (name == nullptr) return Readiness::kSwitchedOff;
    dest_ = cups.cupsGetNamedDest(http_, name, nullptr);
    if (dest_ == nullptr) return Readiness::kSwitchedOff;
    return Readiness::kReady;
  }

  // 2 when the queue is stopped, does not accept jobs, or refuses the job.
  int initialise() override {
    const char* state = cups.cupsGetOption("printer-state", dest_->num_options, dest_->options);
    const char* accepting =
        cups.cupsGetOption("printer-is-accepting-jobs", dest_->num_options, dest_->options);
    if ((state != nullptr && std::strcmp(state, "5") == 0) ||
        (accepting != nullptr && std::strcmp(accepting, "false") == 0)) {
      return 2;
    }
    job_ = cups.cupsCreateJob(http_, dest_->name, "kantero", 0, nullptr);
    if (job_ == 0) return 2;
    if (cups.cupsStartDocument(http_, dest_->name, job_, "kantero", CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
      return 2;
    }
    return 0;
  }

  BytesNotTaken write(const uint8_t* bytes, int count) override {
    if (cups.cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes),
                                  static_cast<size_t>(count)) != HTTP_STATUS_CONTINUE) {
      return {count};
    }
    return {};
  }

  bool finishPage() override {
    bool ok = cups.cupsFinishDocument(http_, dest_->name) == IPP_STATUS_OK;
    closeConnection();
    return ok;
  }

 private:
  void closeConnection() {
    if (dest_ != nullptr) cups.cupsFreeDests(1, dest_);
    dest_ = nullptr;
    if (http_ != nullptr) cups.httpClose(http_);
    http_ = nullptr;
  }

  std::string queue_;
  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
  int job_ = 0;
};

}  // namespace

std::unique_ptr<Destination> makeCupsDestination(const std::string& queue) {
  return std::make_unique<CupsDestination>(queue);
}

}  // namespace kantero
