/*
 * Takes the binary path relative to the canonicalised root and requires exactly a parsable
 * version, bin and orvik-ai. A root that cannot be canonicalised gives false.
 */
#include "main/program_location.hpp"

#include <vector>

#include "update/version_order.hpp"

namespace orvik {

bool runs_from_version_folder(const std::filesystem::path& binary, const std::filesystem::path& root) {
    std::error_code ec;
    auto dir = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    const std::filesystem::path rel = binary.lexically_relative(dir);
    const std::vector<std::filesystem::path> parts(rel.begin(), rel.end());
    return parts.size() == 3 && update::parse_version(parts[0].string()) && parts[1] == "bin" &&
           parts[2] == "orvik-ai";
}

}  // namespace orvik
