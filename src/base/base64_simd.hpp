// The vector part of the Base64 encoder; the scalar loop finishes the tail.
#pragma once

#include <cstddef>

namespace orvik {

// Encodes whole 24-byte blocks from the front of `in` while the CPU allows it;
// answers how many input bytes it consumed (a multiple of 3, 0 without AVX2).
// Writes 4/3 of that many symbols to `out`.
std::size_t base64_encode_blocks_simd(const unsigned char* in, std::size_t size, char* out);

}  // namespace orvik
