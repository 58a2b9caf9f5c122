// SPDX-License-Identifier: Apache-2.0
#include "ipp/device_destination.h"

#include <algorithm>
#include <utility>

#include "ipp/kantero_devices.h"

namespace kantero {
namespace {

// A page of the largest printable area, every row packed and offset,
// fits: the room is made once per job.
constexpr size_t kPageRoom = 1536 * 1024;

// The device takes at most this much in one write, so that a slow printer
// is fed steadily.
constexpr size_t kWriteBytes = 64 * 1024;

}  // namespace

size_t bytesTakenBy(pappl_device_t* device) {
  pappl_devmetrics_t metrics;
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}

DeviceDestination::DeviceDestination(pappl_device_t* device, pappl_job_t* job, const char* uri,
                                     std::function<void()> beforeFirstPage, Pages pages)
    : device_(device),
      job_(job),
      uri_(uri != nullptr ? uri : "the printer"),
      beforeFirstPage_(std::move(beforeFirstPage)),
      pages_(pages),
      kanteroDevice_(kanteroDestinationOf(device)) {
  if (pages_ == Pages::kHeld) page_.reserve(kPageRoom);
  if (kanteroDevice_ == nullptr && device_ != nullptr) {
    papplDeviceFlush(device_);
    bytesTakenBefore_ = bytesTakenBy(device_);
  }
}

DeviceDestination::~DeviceDestination() {
  if (jobOpen_) abandon();
}

Readiness DeviceDestination::attempt() {
  if (device_ == nullptr) {
    problem_ = "the printer's device could not be opened";
    return Readiness::kUnusable;
  }
  if (kanteroDevice_ == nullptr) {
    jobOpen_ = true;
    return Readiness::kReady;
  }
  if (job_ != nullptr && papplJobIsCanceled(job_)) {
    problem_ = "the job was cancelled while it waited for the printer";
    return Readiness::kUnusable;
  }
  problem_.clear();
  const Readiness readiness = kanteroDevice_->attempt();
  if (readiness == Readiness::kReady) jobOpen_ = true;
  return readiness;
}

int DeviceDestination::initialise() {
  return kanteroDevice_ != nullptr ? kanteroDevice_->initialise() : kStatusReady;
}

bool DeviceDestination::send(const uint8_t* bytes, size_t count) {
  if (count == 0) return true;
  if (!sentAny_ && beforeFirstPage_) beforeFirstPage_();
  sentAny_ = true;
  bytesHandedOver_ += count;
  for (size_t at = 0; at < count; at += kWriteBytes) {
    const size_t chunk = std::min(kWriteBytes, count - at);
    if (kanteroDevice_ != nullptr) {
      if (kanteroDevice_->write(bytes + at, static_cast<int>(chunk)).notTaken != 0) return false;
    } else if (papplDeviceWrite(device_, bytes + at, chunk) < 0) {
      problem_ = "the printer stopped taking the page";
      return false;
    }
  }
  return true;
}

bool DeviceDestination::flushed() {
  papplDeviceFlush(device_);
  if (bytesTakenBy(device_) == bytesTakenBefore_ + bytesHandedOver_) return true;
  problem_ = "the printer stopped taking the page";
  return false;
}

Written DeviceDestination::write(const uint8_t* bytes, int count) {
  if (pages_ == Pages::kStreamed) {
    if (!send(bytes, static_cast<size_t>(count))) return {count, 0};
    return {};
  }
  page_.insert(page_.end(), bytes, bytes + count);
  return {};
}

Outcome DeviceDestination::finishPage() {
  const bool sent = send(page_.data(), page_.size());
  page_.clear();
  if (!sent) return Outcome::failed(0);
  if (kanteroDevice_ != nullptr) return kanteroDevice_->finishPage();
  return flushed() ? Outcome::done() : Outcome::failed(0);
}

Outcome DeviceDestination::finishJob() {
  page_.clear();
  jobOpen_ = false;
  if (kanteroDevice_ == nullptr) return flushed() ? Outcome::done() : Outcome::failed(0);
  const Outcome outcome = kanteroDevice_->finishJob();
  if (!outcome.ok) problem_ = kanteroDevice_->problem();
  // The next job starts with a destination of its own.
  renewKanteroDestination(device_);
  kanteroDevice_ = kanteroDestinationOf(device_);
  return outcome;
}

void DeviceDestination::abandon() {
  page_.clear();
  if (!jobOpen_) return;
  jobOpen_ = false;
  if (kanteroDevice_ != nullptr) {
    kanteroDevice_->abandon();
    renewKanteroDestination(device_);
    kanteroDevice_ = kanteroDestinationOf(device_);
  }
}

void DeviceDestination::nameJob(const std::string& title) {
  if (kanteroDevice_ != nullptr) kanteroDevice_->nameJob(title);
}

std::string DeviceDestination::name() const {
  return kanteroDevice_ != nullptr ? kanteroDevice_->name() : uri_;
}

std::string DeviceDestination::problem() const {
  if (!problem_.empty() || kanteroDevice_ == nullptr) return problem_;
  return kanteroDevice_->problem();
}

}  // namespace kantero
