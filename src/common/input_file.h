// SPDX-License-Identifier: Apache-2.0
// Opening picture and table files for reading.
#pragma once

namespace kantero {

// Opens path read-only; returns the descriptor, or -1 when it cannot be
// opened or names a folder.
int openInputFile(const char* path);
void closeInputFile(int fd);

}  // namespace kantero
