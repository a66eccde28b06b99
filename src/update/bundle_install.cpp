/*
 * Installs the tree the program was unpacked to as a version under the versions root. The tree is
 * checked for the bundle layout, copied into a hidden folder made in the root, renamed to
 * <root>/<version>, and switch_current then points `current` at it. prepare_version_root runs
 * first on every call; a tree that already is <root>/<version> only switches. Each failure removes
 * the hidden folder, and a reinstall's earlier copy is set aside and put back if the new one
 * cannot take its place.
 */
#include "update/bundle_install.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "update/release_install.hpp"
#include "update/version_folders.hpp"

namespace orvik::update {
namespace fs = std::filesystem;
namespace {

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    // A path that does not exist or cannot be compared counts as a different folder, since
    // equivalent then sets ec1.
    return fs::equivalent(a, b, ec1) && !ec1 && !ec2;
}

// Plain files, folders and links inside the tree: what the bundle holds and the
// updater's unpacking accepts.
Status copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The iterator visits a folder before its contents, so each folder is created before
        // anything is copied into it.
        const fs::path rel = it->path().lexically_relative(from);
        const fs::path dest = to / rel;
        // symlink_status reads the link itself, not its target, so links are copied as links and
        // never followed out of the tree.
        const auto status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), dest, ec);
        } else if (fs::is_directory(status)) {
            fs::create_directory(dest, ec);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(it->path(), dest, ec);
            // Modes are masked with 0755: set-id and sticky bits and group or other write
            // permission never reach the installed copy.
            if (!ec) fs::permissions(dest, status.permissions() & fs::perms(0755), ec);
        } else {
            return error("" + it->path().string() + " is not a plain file, folder or link");
        }
        if (ec) return error("cannot copy " + it->path().string() + ": " + ec.message());
    }
    if (ec) return error("cannot read " + from.string() + ": " + ec.message());
    return Status::success();
}

}  // namespace

Status check_bundle_tree(const fs::path& tree) {
    std::error_code ec;
    // Both the program and share/ must be present before the top level is checked for anything
    // else.
    if (!fs::is_regular_file(tree / "bin" / "orvik-ai", ec) || !fs::is_directory(tree / "share", ec))
        return error("" + tree.string() + " is not an unpacked release bundle (no bin/orvik-ai and share/)");
    for (const auto& entry : fs::directory_iterator(tree, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "bin" && name != "share")
            return error("" + tree.string() + " is not an unpacked release bundle (it holds " + name + ")");
    }
    if (ec) return error("cannot read " + tree.string() + ": " + ec.message());
    return Status::success();
}

Status install_bundle_tree(const fs::path& tree, const fs::path& root, const std::string& version) {
    if (auto s = prepare_version_root(root, version, ""); !s) return s;
    const fs::path target = root / version;
    // Checked before the layout test: when the program already runs from the target, nothing is
    // copied and only `current` changes.
    if (same_folder(tree, target)) return switch_current(root, version);
    if (auto s = check_bundle_tree(tree); !s) return s;

    // The staging folder lies inside the root, so the later renames stay on one file system;
    // mkdtemp makes it with mode 0700, which the following chmod widens to 0755.
    std::string pattern = (root / ".incoming-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return error("cannot create a folder beside the versions: " + std::string(std::strerror(errno)));
    const fs::path staging = pattern;
    auto discard = [&](Status s) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return s;
    };
    if (auto s = copy_tree(tree, staging); !s) return discard(s);
    ::chmod(staging.c_str(), 0755);

    // An earlier copy of this version (a reinstall) moves aside first, so a program
    // running from it keeps its files until it ends.
    fs::path previous;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        std::string aside = (root / ".replaced-XXXXXX").string();
        // The earlier copy goes to <root>/.replaced-XXXXXX/<version>, a fresh folder, so nothing
        // else is touched.
        if (!::mkdtemp(aside.data())) return discard(error("cannot make room for " + target.string()));
        previous = fs::path(aside) / version;
        if (::rename(target.c_str(), previous.c_str()) != 0)
            return discard(error("cannot replace " + target.string() + ": " + std::strerror(errno)));
    }
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        const int e = errno;
        // When the new copy cannot take its place, the earlier copy is moved back so the version
        // folder is as it was.
        if (!previous.empty()) ::rename(previous.c_str(), target.c_str());
        return discard(error("cannot move the new version into place: " + std::string(std::strerror(e))));
    }
    // The set-aside folder, holding the old copy, is removed only once the new one is in place.
    if (!previous.empty()) fs::remove_all(previous.parent_path(), ec);
    Status switched = switch_current(root, version);
    // When the switch fails after a first install, the new folder is removed so nothing new stays
    // under the root.
    if (!switched && previous.empty()) fs::remove_all(target, ec);
    return switched;
}

}  // namespace orvik::update
