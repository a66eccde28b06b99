// The UI files built into the program, compressed with zstd.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvik::shell {

struct EmbeddedAsset {
    const char* path;  // "/index.html"
    const char* mime;
    std::size_t size;  // uncompressed
    const unsigned char* data;
    std::size_t compressed_size;
};

// The table produced at build time.
std::basic_string_view<EmbeddedAsset> embedded_assets();

const EmbeddedAsset* find_asset(std::basic_string_view<EmbeddedAsset> table, std::string_view path);
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace orvik::shell
