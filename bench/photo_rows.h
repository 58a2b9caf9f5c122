// Rows of levels from a real photograph, for the benchmarks: the sample
// photograph decoded, turned grey, scaled to the page width and mapped
// through the default density table, as a picture source would.
#pragma once

#include <cstdint>
#include <vector>

namespace kantero::bench {

// `rows` rows of `width` levels each (0..64), one row after the other.
std::vector<uint8_t> photoLevelRows(int width, int rows);

}  // namespace kantero::bench
