// SPDX-License-Identifier: Apache-2.0
// A tag of a TIFF file's first directory as the file stores it.
//
// libtiff corrects some directories as it reads them: a palette picture
// whose colour map is missing or of the wrong length loses the map and
// becomes a grey picture without a word. The TIFF reader looks at the
// stored tags to tell such a file from a grey one.
//
// Private to the TIFF reader; declared here so that the tests can feed it
// hand-made files.
#pragma once

#include <cstdint>

namespace kantero::convert {

struct StoredTag {
  bool found = false;
  uint16_t type = 0;
  uint64_t count = 0;
  // The first value, for the integer types (BYTE, SHORT, LONG, LONG8) when
  // it sits in the entry itself; 0 otherwise.
  uint64_t firstValue = 0;
};

// Looks for tag in the first directory of the TIFF or BigTIFF file open at
// fd, in either byte order, with pread (the file position stays). A file
// that is not a TIFF file, or is cut before the directory, has no tags.
StoredTag storedTag(int fd, uint16_t tag);

}  // namespace kantero::convert
