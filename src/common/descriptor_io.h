// SPDX-License-Identifier: Apache-2.0
// Reading and writing an open descriptor as the platform's calls allow:
// a call that a signal interrupts (EINTR) is made again, and a short read
// or write goes on behind what was moved. Every loop of the kind in kantero
// is one of these; what went wrong comes back in the result, taken from
// the call that failed, so that nothing reads errno afterwards.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kantero {

// What a read or a write came to: the bytes moved, and the errno of the
// call that stopped it early, 0 when none did (for a read: the file ended).
struct Transfer {
  size_t bytes = 0;
  int error = 0;
};

// One read of up to count bytes, made again when a signal interrupts it.
// Returns the bytes read, 0 at the end of the file, -1 on an error (errno
// says which).
ssize_t readOnce(int fd, void* buffer, size_t count);

// Reads until count bytes are in, the file ends or a read fails.
Transfer readFully(int fd, void* buffer, size_t count);

// Writes all count bytes, going on after partial writes, until they are
// written or a write fails (a full disk, a closed pipe, a device gone).
// A descriptor in non-blocking mode that is full counts as failing (EAGAIN).
Transfer writeFully(int fd, const void* bytes, size_t count);

}  // namespace kantero
