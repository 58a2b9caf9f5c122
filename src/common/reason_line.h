// SPDX-License-Identifier: Apache-2.0
// The one form in which kantero and its converter programs say why,
// as Linux tools do: "WHO: WHAT: WHY" on one line ("kantero: /dev/usb/lp0:
// Permission denied", "PNG_ZUNO.EXE: photo.png: the file is cut off"). A
// front end that gathers a converter's lines takes its last one as the
// reason of the failure (picture/converter_runner.h), so both sides keep
// to this form.
#pragma once

#include <string>

namespace kantero {

// who + ": " + what + ": " + why, with every line end in why made a blank so
// that the reason stays one line, and a line end behind it.
inline std::string reasonLine(const std::string& who, const std::string& what,
                              const std::string& why) {
  std::string line = who + ": " + what + ": " + why;
  for (size_t i = who.size() + what.size() + 4; i < line.size(); ++i) {
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  }
  return line + "\n";
}

}  // namespace kantero
