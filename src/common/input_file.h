// Opening and reading picture and table files.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kantero {

// Opens path read-only; returns the descriptor, or -1 when it cannot be
// opened or names a folder.
int openInputFile(const char* path);
void closeInputFile(int fd);

// Reads up to count bytes, retrying when a signal interrupts the read.
// Returns the bytes read, 0 at the end of the file, -1 on a read error.
ssize_t readInput(int fd, void* buffer, size_t count);

// Reads until count bytes are in or the file ends; returns the bytes read,
// or -1 on a read error.
ssize_t readInputFully(int fd, void* buffer, size_t count);

}  // namespace kantero
