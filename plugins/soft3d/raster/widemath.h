// What the eight- and sixteen-pixel paths share: whether the processor has AVX2 or AVX-512
// (chosen when the program runs), the vectors of eight 32-bit lanes and four doubles, and their
// helpers.
#ifndef NX_SOFT3D_RASTER_WIDEMATH_H
#define NX_SOFT3D_RASTER_WIDEMATH_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rastermath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Processors that have them draw rows eight pixels at a time with AVX2.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NX_RASTER_WIDE 1
#else
#define NX_RASTER_WIDE 0
#endif

namespace nx_raster {

#if NX_RASTER_WIDE
// How wide the blocks are: 0 (four pixels at a time), 8 (AVX2) or 16 (AVX-512 with byte
// permutes). Set by ChooseBlocks when a rasterizer is made.
inline int wideBlocks = 0;

// The widest blocks the processor has, asked of it once.
inline int ProcessorBlocks() {
  static const int blocks = [] {
    __builtin_cpu_init();
    const bool wide16 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
    return wide16 ? 16 : __builtin_cpu_supports("avx2") ? 8 : 0;
  }();
  return blocks;
}

// Sets wideBlocks: the processor's widest, unless NX_RASTER_NARROW in the environment asks for
// narrower ones ("1" for four pixels, "8" for eight). The processor is asked once; the
// environment each time, so that one process (the tests) can draw and compare the paths with
// rasterizers made one after another.
inline void ChooseBlocks() {
  const char* const narrow = std::getenv("NX_RASTER_NARROW");
  const int most = narrow && std::strcmp(narrow, "1") == 0   ? 0
                   : narrow && std::strcmp(narrow, "8") == 0 ? 8
                                                             : 16;
  wideBlocks = std::min(most, ProcessorBlocks());
}

inline bool HasWide() { return wideBlocks >= 8; }
inline bool HasWide16() { return wideBlocks >= 16; }
inline int WideLanes() { return wideBlocks; }

// The instruction sets of the sixteen-pixel blocks.
#define NX_RASTER_WIDE16 "avx512f,avx512bw,avx512vl,avx512vbmi,bmi2"

// Eight 32-bit lanes, for the blocks drawn eight pixels at a time.
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));

// x in each of the eight lanes.
__attribute__((target("avx2"), always_inline)) inline U8 Splat8(const uint32_t x) {
  return U8{x, x, x, x, x, x, x, x};
}

// The first byte of each lane, lane 0 lowest: eight 8-bit pixels.
__attribute__((target("avx2"), always_inline)) inline uint64_t FirstBytes(const U8 x) {
  // Each lane's first byte to the lowest four bytes of its half, then the halves together.
  const __m256i firstBytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(__m256i(x), firstBytes),
                                                     _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(packed)));
}

typedef double Double4 __attribute__((vector_size(32)));
typedef int64_t Long4 __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline Double4 Splat4(const double x) {
  return Double4{x, x, x, x};
}

// Whole numbers in [-2^31, 2^31) to 32 bits.
__attribute__((target("avx2"), always_inline)) inline Int4 Whole4(const Double4 w) {
  return Int4(_mm256_cvttpd_epi32(__m256d(w)));
}

// StepFixed of four values already scaled.
__attribute__((target("avx2"), always_inline)) inline Int4 StepFixed4(Double4 scaled) {
  Bound(scaled, kStepRange);
  return Whole4(scaled);
}

// The lanes of from shifted down by one, the first of to coming in at the top.
__attribute__((target("avx2"), always_inline)) inline Double4 Following(const Double4 from,
                                                                        const Double4 to) {
  return Double4(_mm256_permute4x64_pd(_mm256_blend_pd(__m256d(from), __m256d(to), 1), 0x39));
}

// Eight doubles, for the run ends worked out eight at a time where the processor has AVX-512.
typedef double Double8 __attribute__((vector_size(64)));
typedef int64_t Long8 __attribute__((vector_size(64)));

__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline Double8 Splat8d(const double x) {
  return Double8(_mm512_set1_pd(x));
}

// Whole numbers in [-2^31, 2^31) to 32 bits, eight at a time.
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline __m256i Whole8(const Double8 w) {
  return _mm512_maskz_cvttpd_epi32(0xFF, __m512d(w));
}

// Following for eight lanes.
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline Double8 Following8(
    const Double8 from, const Double8 to) {
  return Double8(_mm512_permutex2var_pd(__m512d(from), _mm512_setr_epi64(1, 2, 3, 4, 5, 6, 7, 8),
                                        __m512d(to)));
}
#else
inline void ChooseBlocks() {}
inline bool HasWide() { return false; }
inline bool HasWide16() { return false; }
inline int WideLanes() { return 0; }
#endif

}  // namespace nx_raster

#endif
