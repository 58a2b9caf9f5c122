// SPDX-License-Identifier: Apache-2.0
#include "ipp/printer_callbacks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/failure.h"
#include "halftone/dither_matrix.h"
#include "halftone/halftoner.h"
#include "ipp/device_destination.h"
#include "ipp/job_choices.h"
#include "ipp/job_events.h"
#include "ipp/printer_turn.h"
#include "ipp/printing_mark.h"
#include "page/calibration_pages.h"
#include "page/page_events.h"
#include "page/page_printer.h"
#include "printer/channel.h"
#include "printer/destination.h"
#include "printer/models/models.h"

namespace kantero {

const char* makeTestPage(pappl_printer_t* printer, char* buffer, size_t size) {
  const int fd = papplPrinterOpenFile(printer, buffer, size, nullptr, "testpage", "prn", "w");
  if (fd < 0) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Cannot make the test page file: %s",
                    std::strerror(errno));
    return nullptr;
  }
  close(fd);
  try {
    std::unique_ptr<Destination> file = destinationFor(buffer);
    PageEvents events;
    PrinterChannel channel(*file, events, 0);
    auto page = std::make_unique<PagePrinter>(kanteroModel(), channel, events);
    page->startJob();
    std::unique_ptr<Halftoner> halftoner =
        halftonerFor(methodOf(defaultDitherOf(printer)), kKnuthMatrix);
    printRampPage(*halftoner, *page);
  } catch (const Failure& failure) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Cannot make the test page: %s",
                    failure.reason().c_str());
    unlink(buffer);
    return nullptr;
  }
  return buffer;
}

void identifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions,
                     const char* message) {
  (void)actions;
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify: %s", message ? message : "");
  const PrinterTurn turn(printer, PrinterTurn::Wait::kNo);
  pappl_device_t* device = turn.taken() ? papplPrinterOpenDevice(printer) : nullptr;
  if (device == nullptr) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO,
                    "Identify: the printer is busy or cannot be reached; no sheet fed.");
    return;
  }
  try {
    DeviceDestination destination(device, nullptr, papplPrinterGetDeviceURI(printer));
    PageEvents events;
    PrinterChannel channel(destination, events);
    auto page = std::make_unique<PagePrinter>(kanteroModel(), channel, events);
    page->startJob();
    page->startPage(PageSetup{});
    page->finishPage();
    page->finishJob();
  } catch (const Failure& failure) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Identify: %s", failure.reason().c_str());
  }
  papplPrinterCloseDevice(printer);
}

bool printRawFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  const char* path = papplJobGetFilename(job);
  if (papplJobIsCanceled(job)) return true;
  if (path == nullptr) {
    failJob(job, "the job's document is gone from the spool folder");
    return false;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failJob(job, std::string("cannot open the job's file ") + path + ": " + std::strerror(errno));
    return false;
  }
  const PrinterTurn turn(job, device);
  PrintingMark mark(job);
  try {
    JobEvents events(job);
    DeviceDestination destination(
        turn.device(), job, papplPrinterGetDeviceURI(papplJobGetPrinter(job)),
        [&mark] { mark.set(); }, DeviceDestination::Pages::kStreamed);
    destination.nameJob(papplJobGetName(job) != nullptr ? papplJobGetName(job) : "");
    PrinterChannel channel(destination, events);
    channel.prepare();
    unsigned char bytes[65536];
    for (;;) {
      const ssize_t count = read(fd, bytes, sizeof bytes);
      if (count == 0) break;
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        const std::string reason =
            std::string("cannot read the job's file ") + path + ": " + std::strerror(errno);
        close(fd);
        failJob(job, reason);
        return false;
      }
      channel.sendBlock(bytes, static_cast<int>(count));
    }
    channel.finishPage();
    channel.finishJob();
  } catch (const Failure& failure) {
    close(fd);
    failJob(job, failure);
    return false;
  }
  close(fd);
  return true;
}

bool updatePrinterStatus(pappl_printer_t* printer) {
  pappl_supply_t supply{};
  if (papplPrinterGetSupplies(printer, 1, &supply) > 0) return true;
  supply.color = PAPPL_SUPPLY_COLOR_BLACK;
  std::snprintf(supply.description, sizeof supply.description, "Black ink");
  supply.is_consumed = true;
  supply.level = -1;
  supply.type = PAPPL_SUPPLY_TYPE_INK;
  papplPrinterSetSupplies(printer, 1, &supply);
  return true;
}

}  // namespace kantero
