/*
 * Unpacks a signed release archive into a version folder and makes it current. unpack_release
 * reads a tar, plain or zstd-compressed, from a descriptor. It refuses absolute names, `..` parts,
 * special files and links that could leave the folder, and writes each entry under the target with
 * permissions masked to 0755. It then follows every link to check that it lands inside.
 * install_release unpacks into a hidden folder in the root, checks for the program and renames the
 * folder to <root>/<version>. It then calls switch_current, which swaps the `current` link by
 * renaming a new link over it.
 */
#include "update/release_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "update/version_folders.hpp"

namespace orvik::update {
namespace fs = std::filesystem;
namespace {

using Reader = std::unique_ptr<archive, int (*)(archive*)>;

// A name inside the new folder: relative, no `..`, not empty once `.` parts are dropped.
bool inside_name(const std::string& name, fs::path& out) {
    // Absolute names are refused before any parts are looked at.
    if (name.empty() || name[0] == '/') return false;
    fs::path clean;
    for (const auto& part : fs::path(name)) {
        if (part == "..") return false;
        // Empty parts, as from a trailing slash, and "." parts are dropped: "./bin/orvik-ai"
        // becomes "bin/orvik-ai", while "./." leaves nothing and is refused.
        if (part.empty() || part == ".") continue;
        clean /= part;
    }
    if (clean.empty()) return false;
    out = clean;
    return true;
}

// A link target stays inside when it only ever descends from the link's own folder: a
// chain of links (`q -> .`, `p -> q/..`) turns a `..` that looks harmless by name into a
// step out of the folder, so no target may hold `..` at all. Our bundles hold none.
bool link_stays_inside(const std::string& target) {
    // A link with an absolute target is refused even when the target would lie inside the folder.
    if (target.empty() || target[0] == '/') return false;
    for (const auto& part : fs::path(target))
        if (part == "..") return false;
    return true;
}

// After unpacking, every link, followed to its end, must land inside `top`.
Status links_resolve_inside(const fs::path& top) {
    std::error_code ec;
    // The top is resolved too, since weakly_canonical below resolves any link in the top's own
    // path and both must be compared in the same form.
    const fs::path real_top = fs::canonical(top, ec);
    if (ec) return error("update archive: cannot read " + top.string() + ": " + ec.message());
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        // weakly_canonical follows the whole chain of links; any trailing part that does not exist
        // is kept lexically.
        const fs::path resolved = fs::weakly_canonical(it->path(), ec);
        if (ec) return error("update archive: cannot follow link " + it->path().string() + ": " + ec.message());
        const fs::path rel = resolved.lexically_relative(real_top);
        // An empty relative path means no lexical relation at all, and a first part ".." means the
        // link lands above the top. A link to the top itself gives "." and is allowed.
        if (rel.empty() || *rel.begin() == "..")
            return error("update archive: refused link \"" + it->path().lexically_relative(top).string() +
                         "\" pointing outside");
    }
    if (ec) return error("update archive: cannot read " + top.string() + ": " + ec.message());
    return Status::success();
}

std::string archive_text(archive* a) {
    const char* s = archive_error_string(a);
    // libarchive may have no message; the fallback keeps the error readable.
    return s ? s : "unknown archive error";
}

Status copy_data(archive* in, archive* out, const std::string& name) {
    for (;;) {
        const void* buf;
        size_t size;
        la_int64_t offset;
        // Blocks carry their own offsets, so sparse entries are written at the right places.
        int r = archive_read_data_block(in, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) return Status::success();
        if (r != ARCHIVE_OK) return error("update archive: " + archive_text(in));
        if (archive_write_data_block(out, buf, size, offset) != ARCHIVE_OK)
            return error("update archive: writing " + name + ": " + archive_text(out));
    }
}

}  // namespace

Status unpack_release(int archive_fd, const fs::path& into) {
    // The archive is read from its start, whatever the descriptor's offset.
    if (::lseek(archive_fd, 0, SEEK_SET) != 0) return error("update archive: cannot read the download");
    Reader in(archive_read_new(), archive_read_free);
    archive_read_support_filter_zstd(in.get());
    archive_read_support_filter_none(in.get());
    archive_read_support_format_tar(in.get());
    if (archive_read_open_fd(in.get(), archive_fd, 1 << 16) != ARCHIVE_OK)
        return error("update archive: " + archive_text(in.get()));
    // Names are checked here and then placed under the (absolute) staging folder, so the
    // writer's own absolute-path refusal cannot be used; it still refuses `..` and
    // writing through a link.
    Reader out(archive_write_disk_new(), archive_write_free);
    // NO_OVERWRITE makes an entry whose name repeats an earlier one fail instead of replacing it.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);

    archive_entry* entry;
    int files = 0;
    for (;;) {
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return error("update archive: " + archive_text(in.get()));
        const char* raw_name = archive_entry_pathname(entry);
        std::string name = raw_name ? raw_name : "";
        fs::path rel;
        // The archive's own top entry is skipped; it would name `into` itself.
        if (name == "." || name == "./") continue;
        if (!inside_name(name, rel)) return error("update archive: refused entry \"" + name + "\"");
        mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !link_stays_inside(target))
                return error("update archive: refused link \"" + name + "\" pointing outside");
        } else if (const char* hard = archive_entry_hardlink(entry)) {
            fs::path hard_rel;
            if (!inside_name(hard, hard_rel)) return error("update archive: refused hard link \"" + name + "\"");
            // A hard link's target is checked like a name and rewritten to its absolute place
            // under `into`, where the entry it names is written.
            archive_entry_set_hardlink(entry, (into / hard_rel).c_str());
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return error("update archive: refused special file \"" + name + "\"");
        }
        // Each entry is written under `into` with its cleaned relative name.
        archive_entry_set_pathname(entry, (into / rel).c_str());
        // Set-id and sticky bits and group or other write permission are dropped.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
            return error("update archive: writing " + name + ": " + archive_text(out.get()));
        // Folders, links and empty files have no data to copy.
        if (archive_entry_size(entry) > 0) {
            if (auto s = copy_data(in.get(), out.get(), name); !s) return s;
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            return error("update archive: writing " + name + ": " + archive_text(out.get()));
        ++files;
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) return error("update archive: " + archive_text(out.get()));
    // An archive holding nothing, or only "." entries, counts as empty.
    if (files == 0) return error("update archive: empty");
    // Link targets were checked one at a time by name; only now, with all entries written, can
    // chains of links be followed.
    return links_resolve_inside(into);
}

Status switch_current(const fs::path& root, const std::string& version) {
    // The staged link's name carries the process id, so two processes do not write the same name;
    // a leftover from an earlier run is removed first.
    fs::path staged = root / (".current-" + std::to_string(::getpid()));
    ::unlink(staged.c_str());
    // The link's target is the bare version name, relative to the root.
    if (::symlink(version.c_str(), staged.c_str()) != 0)
        return error("update: cannot link the new version: " + std::string(std::strerror(errno)));
    // rename replaces `current` in one step, so a reader sees either the old link or the new one,
    // never none.
    if (::rename(staged.c_str(), (root / "current").c_str()) != 0) {
        int e = errno;
        ::unlink(staged.c_str());
        return error("update: cannot switch to the new version: " + std::string(std::strerror(e)));
    }
    return Status::success();
}

Status install_release(int archive_fd, const fs::path& root, const std::string& version) {
    if (auto s = prepare_version_root(root, version, "update: "); !s) return s;

    std::string pattern = (root / ".incoming-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return error("update: cannot create a folder beside the versions: " + std::string(std::strerror(errno)));
    fs::path staging = pattern;
    auto discard = [&](Status s) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return s;
    };
    if (auto s = unpack_release(archive_fd, staging); !s) return discard(s);
    std::error_code ec;
    // The archive must hold the program at bin/orvik-ai; mkdtemp made the folder 0700, which the
    // chmod widens to 0755.
    if (!fs::is_regular_file(staging / "bin" / "orvik-ai", ec))
        return discard(error("update archive: holds no bin/orvik-ai"));
    ::chmod(staging.c_str(), 0755);

    fs::path target = root / version;
    std::error_code current_ec;
    fs::path running = fs::read_symlink(root / "current", current_ec);
    // When `current` already names this version, its folder is in use and is not replaced.
    if (!current_ec && running == version) return discard(error("update: " + version + " is the running version"));
    // A folder of that version not in use is an earlier install that never became current.
    if (fs::exists(fs::symlink_status(target, ec))) {
        // Any other folder of that version is removed first, because rename cannot move a folder
        // onto a non-empty one.
        fs::remove_all(target, ec);
        if (ec) return discard(error("update: cannot replace " + target.string() + ": " + ec.message()));
    }
    if (::rename(staging.c_str(), target.c_str()) != 0)
        return discard(error("update: cannot move the new version into place: " + std::string(std::strerror(errno))));
    if (auto s = switch_current(root, version); !s) {
        // If `current` cannot switch, the new folder is removed, so `current` still points at a
        // folder that exists.
        fs::remove_all(target, ec);
        return s;
    }
    return Status::success();
}

}  // namespace orvik::update
