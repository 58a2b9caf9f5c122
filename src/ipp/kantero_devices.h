// SPDX-License-Identifier: Apache-2.0
// kantero's own printers as PAPPL device schemes, where they do more than
// PAPPL's: socket:// (a network printer over AppSocket) and cups: (a queue
// of a CUPS spooler, for a printer that CUPS already drives), each through
// kantero's destination of that kind (printer/destinations/).
//
// PAPPL opens a device once and keeps it open while jobs follow one
// another; a network printer that went away then fails every later job as
// well, and a page small enough for the network buffers counts as printed
// although the printer never took it. Here a job is a connection (or a
// CUPS job) of its own: the device connects when a job starts
// (DeviceDestination), waiting while the printer is not there, and at the
// end of the job it waits until the printer has taken every byte, so that
// a printer that went away fails the job it took, with the reason, and the
// next job starts afresh.
#pragma once

#include <pappl/pappl.h>

#include "printer/destination.h"

namespace kantero {

// Registers the schemes (replacing PAPPL's socket scheme). Once, before
// any printer is made.
void addKanteroDeviceSchemes();

// The destination behind a device of these schemes; nullptr for a device
// of PAPPL's own (file, usb, dnssd, snmp).
Destination* kanteroDestinationOf(pappl_device_t* device);

// Makes the destination of such a device afresh, as it was when opened,
// dropping what the last one held: after a job that ended early.
void renewKanteroDestination(pappl_device_t* device);

}  // namespace kantero
