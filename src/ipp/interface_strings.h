// SPDX-License-Identifier: Apache-2.0
// The words the web interface (and a client that reads printer-strings-uri)
// shows for what PAPPL cannot name itself: the halftone attribute and its
// choices, and the media of kantero's own sizes, made from the same tables
// the printers offer them from.
#pragma once

#include <string>

namespace kantero {

// The English strings, in the .strings form PAPPL reads
// ("KEY" = "TEXT"; one a line).
std::string englishStrings();

}  // namespace kantero
