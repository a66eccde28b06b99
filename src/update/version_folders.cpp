/*
 * Checks and reads the per-user layout. A version must be a plain version name, and the root is
 * created if needed. `current` is read as a link whose target must itself be a version name, and
 * old download and unpack leftovers are removed by age.
 */
#include "update/version_folders.hpp"

#include "update/version_order.hpp"

#include <sys/stat.h>

#include <ctime>

namespace orvik::update {

Status prepare_version_root(const std::filesystem::path& root, const std::string& version, std::string_view context) {
    const std::string prefix(context);
    // The '/' test is needed because parse_version ignores everything after '+', so "1.2.3+x/../y"
    // would parse yet name a path.
    if (!parse_version(version) || version.find('/') != std::string::npos)
        return error(prefix + "not a version: " + version);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return error(prefix + "cannot create " + root.string() + ": " + ec.message());
    return Status::success();
}

std::optional<std::string> current_version(const std::filesystem::path& root) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(root / "current", ec).string();
    if (ec || !parse_version(target) || target.find('/') != std::string::npos) return std::nullopt;
    return target;
}

int remove_leftovers(const std::filesystem::path& root, std::chrono::seconds min_age) {
    int removed = 0;
    std::error_code ec;
    const std::time_t now = std::time(nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".download-", 0) != 0 && name.rfind(".incoming-", 0) != 0) continue;
        struct stat st {};
        // lstat reads the entry itself, not a link's target; an entry modified less than min_age
        // seconds ago is kept.
        if (::lstat(entry.path().c_str(), &st) != 0 || now - st.st_mtime < min_age.count()) continue;
        std::error_code gone;
        if (std::filesystem::remove_all(entry.path(), gone) > 0 && !gone) ++removed;
    }
    return removed;
}

}  // namespace orvik::update
