// The largest page kantero prints, in printer dots: every buffer of a page
// is sized by these numbers, so that nothing is allocated per row.
#pragma once

namespace kantero {

constexpr int kMaxColumns = 2500;  // dots across
constexpr int kMaxRows = 3800;     // dot rows down

// Bytes of the widest dot row, eight dots a byte.
constexpr int kMaxRowBytes = (kMaxColumns + 7) / 8;

}  // namespace kantero
