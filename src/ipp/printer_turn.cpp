// SPDX-License-Identifier: Apache-2.0
#include "ipp/printer_turn.h"

#include <cstring>
#include <map>
#include <memory>

namespace kantero {
namespace {

// A mutex per printer, by its number; made when first wanted and kept
// (a deleted printer's number is not given again). Recursive, since a
// job's thread holds the turn and its callbacks take it again.
std::recursive_mutex& turnOf(pappl_printer_t* printer) {
  static std::mutex tableMutex;
  static std::map<int, std::unique_ptr<std::recursive_mutex>> turns;
  std::lock_guard<std::mutex> lock(tableMutex);
  std::unique_ptr<std::recursive_mutex>& turn = turns[papplPrinterGetID(printer)];
  if (turn == nullptr) turn = std::make_unique<std::recursive_mutex>();
  return *turn;
}

}  // namespace

PrinterTurn::PrinterTurn(pappl_printer_t* printer, Wait wait)
    : lock_(turnOf(printer), std::defer_lock) {
  if (wait == Wait::kYes) {
    lock_.lock();
  } else {
    lock_.try_lock();
  }
}

PrinterTurn::PrinterTurn(pappl_job_t* job, pappl_device_t* given)
    : PrinterTurn(papplJobGetPrinter(job)) {
  const char* uri = papplPrinterGetDeviceURI(papplJobGetPrinter(job));
  if (uri == nullptr || std::strncmp(uri, "file:", 5) != 0) {
    device_ = given;
    return;
  }
  const char* name = papplJobGetName(job);
  device_ = papplDeviceOpen(uri, name != nullptr ? name : "job", papplLogDevice,
                            papplPrinterGetSystem(papplJobGetPrinter(job)));
  ownDevice_ = device_ != nullptr;
}

PrinterTurn::~PrinterTurn() {
  if (ownDevice_) papplDeviceClose(device_);
}

}  // namespace kantero
