#include "base/base64_simd.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVIK_BASE64_AVX2 1
#endif

namespace orvik {

#if ORVIK_BASE64_AVX2
namespace {

// Spreads each 3-byte group of a lane over 4 bytes, one 6-bit value per byte.
// The input is loaded 4 bytes early, so lane 0 finds its 12 bytes at 4..15 and
// lane 1 at 0..11.
__attribute__((target("avx2"))) inline __m256i split_sextets(__m256i input) {
    const __m256i in = _mm256_shuffle_epi8(
        input, _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  //
                               14, 15, 13, 14, 11, 12, 10, 11, 8, 9, 7, 8, 5, 6, 4, 5));
    const __m256i t0 = _mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00));
    const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
    const __m256i t2 = _mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0));
    const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(t1, t3);
}

// 0..63 to the alphabet by adding the offset of the value's range:
// A-Z +65, a-z +71, 0-9 -4, '+' -19, '/' -16.
__attribute__((target("avx2"))) inline __m256i to_symbols(__m256i v) {
    const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                             65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    __m256i index = _mm256_subs_epu8(v, _mm256_set1_epi8(51));
    index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(v, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(v, _mm256_shuffle_epi8(offsets, index));
}

__attribute__((target("avx2"))) std::size_t encode_avx2(const unsigned char* in, std::size_t size, char* out) {
    if (size < 32) return 0;
    // The first block cannot be loaded 4 bytes early; shift it into place instead.
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    block = _mm256_permutevar8x32_epi32(block, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), to_symbols(split_sextets(block)));
    std::size_t i = 24;
    out += 32;
    for (; i + 28 <= size; i += 24, out += 32) {
        block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), to_symbols(split_sextets(block)));
    }
    return i;
}

}  // namespace

std::size_t base64_encode_blocks_simd(const unsigned char* in, std::size_t size, char* out) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? encode_avx2(in, size, out) : 0;
}

#else

std::size_t base64_encode_blocks_simd(const unsigned char*, std::size_t, char*) { return 0; }

#endif

}  // namespace orvik
