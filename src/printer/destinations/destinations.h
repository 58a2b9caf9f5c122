// SPDX-License-Identifier: Apache-2.0
// The printers kantero can reach, each in a file of its own.
#pragma once

#include <memory>
#include <string>

#include "printer/destination.h"

namespace kantero {

// A file: a device, opened and never created, or a regular file, written
// whole or not at all (file_destination.cpp).
std::unique_ptr<Destination> makeFileDestination(const std::string& path);
// A network printer taking the raw stream over TCP: "HOST", "HOST:PORT",
// "[V6ADDRESS]" or "[V6ADDRESS]:PORT", port 9100 unless given.
std::unique_ptr<Destination> makeSocketDestination(const std::string& hostAndPort);
// Standard output, always ready; pages may follow one another.
std::unique_ptr<Destination> makeStandardOutputDestination();
// A CUPS queue fed one raw job; an empty name is the default queue.
std::unique_ptr<Destination> makeCupsDestination(const std::string& queue);

}  // namespace kantero
