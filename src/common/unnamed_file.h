// SPDX-License-Identifier: Apache-2.0
// A file without a name, for bytes that must vanish however the program
// ends, even by SIGKILL: the picture a converter holds on disk, the page
// kantero gathers before it copies it into a printer file.
#pragma once

#include <string>

namespace kantero {

// A file opened for reading and writing in folder that has no name
// (O_TMPFILE), or -1 with errno set. Where the file system cannot make one,
// a named file (.kantero-XXXXXX) is made and its name removed at once,
// with every signal held back in between, so that no handler runs while
// the name exists.
int openUnnamedFile(const std::string& folder);

// The folder for such files: TMPDIR, or /tmp when it is unset or empty.
std::string unnamedFileFolder();

}  // namespace kantero
