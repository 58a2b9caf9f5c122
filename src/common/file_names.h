// SPDX-License-Identifier: Apache-2.0
// File names: the platform's length limit, where an extension starts, and
// the names of the files that belong to a picture.
#pragma once

#include <string>

namespace kantero {

// The longest path the platform takes (without its terminator). A longer
// file name on the command line is refused.
constexpr int kPathLimit = 4095;

// The last '.' of name that no ':', '\' or '/' follows, or nullptr when
// there is none. Works on single bytes, without regard to double-byte
// characters.
const char* findExtension(const char* name);

// fileName with its extension replaced by `extension` (such as ".fal"); a
// name without an extension just gains it. The picture's size file (.fal),
// dither file (.dth) and density file (.gma) are named so.
std::string companionName(const std::string& fileName, const char* extension);

}  // namespace kantero
