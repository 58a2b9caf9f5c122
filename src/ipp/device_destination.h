// SPDX-License-Identifier: Apache-2.0
// The printer of a PAPPL job as kantero's Destination: the device PAPPL
// opened for the job's printer.
//
// Pages are held back until they are whole: the blocks of a page gather
// in memory, and only when the page is finished (its eject written) does
// it go to the device. A job that is cancelled, or fails, in the middle
// of a page so never leaves half a page in the printer for the next job:
// the pages before it went out whole and ejected, nothing of it did. A
// page that has started to go out is written to its end. (A raw job's
// stream, whose pages are the sender's, is streamed as it comes.)
//
// A device of kantero's own schemes (kantero_devices.h) is a destination
// of kantero's with a lifecycle per job: attempt() connects (and says the
// printer is not there while it is not, so the channel waits; a cancel
// ends the wait), finishJob() makes sure the printer took every byte. A
// device of PAPPL's own is open already; the job flushes it and checks by
// its byte count that the printer took what was written.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printer/destination.h"

namespace kantero {

class DeviceDestination final : public Destination {
 public:
  enum class Pages { kHeld, kStreamed };

  // device: open, and kept open while this lives (nullptr: the device
  // could not be opened, and the job fails with that reason). job: the job
  // printing (nullptr for none: Identify-Printer), whose cancel ends a wait
  // for the printer. uri: the printer's device URI, for the reasons.
  // beforeFirstPage, when set, is called once, just before the first bytes
  // go to the device (a job records then that it has begun to print).
  DeviceDestination(pappl_device_t* device, pappl_job_t* job, const char* uri,
                    std::function<void()> beforeFirstPage = {}, Pages pages = Pages::kHeld);
  ~DeviceDestination() override;
  DeviceDestination(const DeviceDestination&) = delete;
  DeviceDestination& operator=(const DeviceDestination&) = delete;

  Readiness attempt() override;
  int initialise() override;
  Written write(const uint8_t* bytes, int count) override;
  Outcome finishPage() override;
  Outcome finishJob() override;
  // Drops what the page has gathered (and ends a kantero device's job).
  void abandon() override;
  void nameJob(const std::string& title) override;

  std::string name() const override;
  std::string problem() const override;

 private:
  // Hands bytes to the device now; false when it did not take them.
  bool send(const uint8_t* bytes, size_t count);
  // The check of a device of PAPPL's own: flushed, and every byte taken.
  bool flushed();

  pappl_device_t* device_;
  pappl_job_t* job_;
  std::string uri_;
  std::function<void()> beforeFirstPage_;
  Pages pages_;
  Destination* kanteroDevice_;  // nullptr for a device of PAPPL's own
  bool jobOpen_ = false;
  bool sentAny_ = false;
  std::vector<uint8_t> page_;
  // The device's count of bytes taken when the job began, and the bytes
  // handed to it since: PAPPL buffers small writes and its flush reports
  // no failure, so the count is what tells.
  size_t bytesTakenBefore_ = 0;
  size_t bytesHandedOver_ = 0;
  std::string problem_;
};

// The bytes a device of PAPPL's own has taken so far (its write count).
size_t bytesTakenBy(pappl_device_t* device);

}  // namespace kantero
