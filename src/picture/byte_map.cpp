// SPDX-License-Identifier: Apache-2.0
#include "picture/byte_map.h"

#include <cstring>

// The vector path is built by GCC only: clang 14 cannot compile it with its
// address and undefined-behaviour sanitizers together (the fuzzing build),
// and a clang build takes the plain loop, which gives the same bytes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define KANTERO_HAVE_VBMI_PATH 1
#endif

namespace kantero {
namespace {

// Eight bytes at a time through one 64-bit load and one store, which keeps
// the loop to its table lookups.
void mapPlain(const uint8_t (&table)[256], const uint8_t* in, uint8_t* out, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t bytes;
    std::memcpy(&bytes, in + i, sizeof bytes);
    uint64_t mapped = 0;
    for (int k = 0; k < 8; ++k) mapped |= uint64_t{table[(bytes >> (8 * k)) & 0xFF]} << (8 * k);
    std::memcpy(out + i, &mapped, sizeof mapped);
  }
  for (; i < count; ++i) out[i] = table[in[i]];
}

#ifdef KANTERO_HAVE_VBMI_PATH
// The table sits in four 64-byte registers. A two-source byte permute looks
// up the low seven bits of each byte in the first half of the table and, a
// second time, in the second half; the top bit of the byte picks which one.
// The last, partial block is read and written under a mask, so nothing
// beyond count is touched.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void mapVbmi(const uint8_t (&table)[256],
                                                                    const uint8_t* in, uint8_t* out,
                                                                    int count) {
  const __m512i t0 = _mm512_loadu_si512(table);
  const __m512i t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128);
  const __m512i t3 = _mm512_loadu_si512(table + 192);
  int i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i v = _mm512_loadu_si512(in + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
    _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high));
  }
  if (i < count) {
    const __mmask64 part = (__mmask64{1} << (count - i)) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(part, in + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
    _mm512_mask_storeu_epi8(out + i, part,
                            _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high));
  }
}
#endif

using MapFunction = void (*)(const uint8_t (&)[256], const uint8_t*, uint8_t*, int);

MapFunction chooseMap() {
#ifdef KANTERO_HAVE_VBMI_PATH
  if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")) return mapVbmi;
#endif
  return mapPlain;
}

const MapFunction kMap = chooseMap();

}  // namespace

void mapBytes(const uint8_t (&table)[256], const uint8_t* in, uint8_t* out, int count) {
  kMap(table, in, out, count);
}

}  // namespace kantero
