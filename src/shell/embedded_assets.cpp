/*
 * Looks up a built-in UI file by its request path and inflates it back to its original bytes.
 */
#include "shell/embedded_assets.hpp"

#include <zstd.h>

#include <fmt/format.h>

namespace orvik::shell {

const EmbeddedAsset* find_asset(std::basic_string_view<EmbeddedAsset> table, std::string_view path) {
    // Both "" and "/" map to "/index.html"; the search is a linear exact match, so "/index.html?x"
    // finds nothing.
    if (path.empty() || path == "/") path = "/index.html";
    for (const EmbeddedAsset& a : table)
        if (path == a.path) return &a;
    return nullptr;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
    std::string out(asset.size, '\0');
    size_t n = ZSTD_decompress(out.data(), out.size(), asset.data, asset.compressed_size);
    // A decoded length that differs from the recorded size is also treated as a failure.
    if (ZSTD_isError(n) || n != asset.size)
        return Error{fmt::format("cannot decompress {}: {}", asset.path, ZSTD_isError(n) ? ZSTD_getErrorName(n) : "size mismatch")};
    return out;
}

}  // namespace orvik::shell
