// Where a file name's extension starts.
#pragma once

namespace kantero {

// The last '.' of name that no ':', '\' or '/' follows, or nullptr when
// there is none. Works on single bytes.
const char* findExtension(const char* name);

}  // namespace kantero
