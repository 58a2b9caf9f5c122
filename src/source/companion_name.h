// Names of the files that belong to a picture: its size file (.fal), its
// dither file (.dth) and its density file (.gma).
#pragma once

namespace kantero {

// Returns fileName with its extension replaced by `extension` (such as
// ".fal"), in a static buffer valid until the next call. The extension
// starts at the last '.' that no ':', '\' or '/' follows; a name without
// one just gains the new extension. Bytes are taken one by one, without
// regard to double-byte characters.
const char* companionName(const char* extension);

}  // namespace kantero
