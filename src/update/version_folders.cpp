#include "update/version_folders.hpp"

#include "update/version_order.hpp"

namespace orvik::update {

Status prepare_version_root(const std::filesystem::path& root, const std::string& version, std::string_view context) {
    const std::string prefix(context);
    if (!parse_version(version) || version.find('/') != std::string::npos)
        return error(prefix + "not a version: " + version);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return error(prefix + "cannot create " + root.string() + ": " + ec.message());
    return Status::success();
}

}  // namespace orvik::update
