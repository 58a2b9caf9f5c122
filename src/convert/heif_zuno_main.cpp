// SPDX-License-Identifier: Apache-2.0
// HEIF_ZUNO.EXE: turns a HEIF (HEIC or AVIF) picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

// libheif 1.15's AV1 decoder (on dav1d) leaks the picture it made, and
// dav1d's buffers, when libheif then refuses the picture's colour
// description. In a sanitizer build LeakSanitizer asks for these two
// lists: the leaks to pass over, which are not the converter's, and to say
// nothing of them on standard error, which holds the converter's one error
// line. Other builds never call them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:heif_image_create\nleak:libdav1d.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "HEIF_ZUNO.EXE", kantero::convert::readHeif);
}
