// SPDX-License-Identifier: Apache-2.0
#include "ipp/kantero_devices.h"

#include <cups/cups.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

// PAPPL 1.3.1's own schemes, as it adds them (exported by libpappl1,
// declared by no header of it).
extern "C" {
void _papplDeviceAddFileScheme(void);
void _papplDeviceAddNetworkSchemes(void);
void _papplDeviceAddUSBScheme(void);
}

namespace kantero {
namespace {

// What a device of kantero's schemes holds: its URI and its destination.
struct DeviceLink {
  std::string uri;
  std::unique_ptr<Destination> destination;
  bool ready = false;  // connected (the destination's attempt said ready)
};

// The devices open through these schemes: PAPPL's own devices keep data
// of their own kinds, so a device is known to be one of these by this set.
std::mutex openMutex;
std::unordered_set<pappl_device_t*> openDevices;

DeviceLink* linkOf(pappl_device_t* device) {
  std::lock_guard<std::mutex> lock(openMutex);
  if (openDevices.count(device) == 0) return nullptr;
  return static_cast<DeviceLink*>(papplDeviceGetData(device));
}

// Connects nothing yet: the job that uses the device does, and waits for
// the printer while it is not there (kantero_devices.h).
bool openDevice(pappl_device_t* device, const char* uri, const char* name) {
  (void)name;
  auto link = std::make_unique<DeviceLink>();
  link->uri = uri;
  link->destination = destinationFor(uri);
  papplDeviceSetData(device, link.release());
  std::lock_guard<std::mutex> lock(openMutex);
  openDevices.insert(device);
  return true;
}

void closeDevice(pappl_device_t* device) {
  std::unique_ptr<DeviceLink> link(linkOf(device));
  std::lock_guard<std::mutex> lock(openMutex);
  openDevices.erase(device);
  papplDeviceSetData(device, nullptr);
}

ssize_t readDevice(pappl_device_t* device, void* buffer, size_t bytes) {
  (void)device;
  (void)buffer;
  (void)bytes;
  return 0;  // the printer's port is one way
}

// A write that reaches the device through PAPPL rather than a
// DeviceDestination: the printer is tried once, then the bytes go.
ssize_t writeDevice(pappl_device_t* device, const void* buffer, size_t bytes) {
  DeviceLink* link = linkOf(device);
  if (link == nullptr) return -1;
  if (!link->ready) {
    if (link->destination->attempt() != Readiness::kReady) {
      papplDeviceError(device, "%s: %s", link->uri.c_str(), link->destination->problem().c_str());
      return -1;
    }
    link->ready = true;
  }
  const Written written =
      link->destination->write(static_cast<const uint8_t*>(buffer), static_cast<int>(bytes));
  if (written.notTaken != 0) {
    papplDeviceError(device, "%s: %s", link->uri.c_str(), link->destination->problem().c_str());
    return -1;
  }
  return static_cast<ssize_t>(bytes);
}

// The queues of the CUPS spooler, as cups:NAME.
bool listCupsQueues(pappl_device_cb_t found, void* data, pappl_deverror_cb_t error,
                    void* errorData) {
  (void)error;
  (void)errorData;
  cups_dest_t* queues = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &queues);
  bool stop = false;
  for (int i = 0; i < count && !stop; ++i) {
    const std::string uri = std::string("cups:") + queues[i].name;
    const std::string info = std::string(queues[i].name) + " (CUPS queue)";
    stop = found(info.c_str(), uri.c_str(), "", data);
  }
  cupsFreeDests(count, queues);
  return stop;
}

}  // namespace

void addKanteroDeviceSchemes() {
  // PAPPL 1.3.1 keeps the first scheme added under a name, and makes its
  // own schemes only when no scheme has been added: so kantero's come
  // first, and PAPPL's own are then added with the functions it makes them
  // with (its socket scheme is then left out as a second of that name).
  papplDeviceAddScheme("socket", PAPPL_DEVTYPE_SOCKET, nullptr, openDevice, closeDevice, readDevice,
                       writeDevice, nullptr, nullptr);
  papplDeviceAddScheme("cups", PAPPL_DEVTYPE_CUSTOM_LOCAL, listCupsQueues, openDevice, closeDevice,
                       readDevice, writeDevice, nullptr, nullptr);
  _papplDeviceAddFileScheme();
  _papplDeviceAddNetworkSchemes();
  _papplDeviceAddUSBScheme();
}

Destination* kanteroDestinationOf(pappl_device_t* device) {
  DeviceLink* link = linkOf(device);
  return link != nullptr ? link->destination.get() : nullptr;
}

void renewKanteroDestination(pappl_device_t* device) {
  if (DeviceLink* link = linkOf(device)) {
    link->destination = destinationFor(link->uri.c_str());
    link->ready = false;
  }
}

}  // namespace kantero
