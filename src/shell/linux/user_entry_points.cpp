/*
 * Installs the per-user launchers in order, stopping at the first failure. First comes a symlink
 * in bin_dir to current/bin/orvik-ai, then the menu's desktop entry copied from the bundle's own,
 * then the autostart entry through XdgAutostart. The link is replaced by a rename and the entries
 * by write_file_atomically, so running it again overwrites what an earlier run left.
 */
#include "shell/linux/user_entry_points.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "shell/atomic_file.hpp"
#include "shell/linux/xdg_autostart.hpp"

namespace orvik::linux_shell {
namespace fs = std::filesystem;
namespace {

// Replaces `link` (a link, or a file an earlier manual install left) with one rename.
Status replace_with_link(const fs::path& link, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    if (ec) return error("cannot create " + link.parent_path().string() + ": " + ec.message());
    // The pid in the staged name keeps two processes from sharing it; a leftover from earlier is
    // removed first because symlink fails on an existing path.
    const fs::path staged = link.parent_path() / (".orvik-ai-link-" + std::to_string(::getpid()));
    ::unlink(staged.c_str());
    // rename swaps the staged link over any existing link or file in one step, so the path never
    // goes missing; errno is saved before unlink can change it.
    if (::symlink(target.c_str(), staged.c_str()) != 0 || ::rename(staged.c_str(), link.c_str()) != 0) {
        const int e = errno;
        ::unlink(staged.c_str());
        return error("cannot link " + link.string() + ": " + std::strerror(e));
    }
    return Status::success();
}

// A path as one desktop-entry argument, quoted as the Exec rules ask.
std::string exec_quoted(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        // These four characters are the ones escaped with a backslash inside quotes; /opt/a$b
        // becomes "/opt/a\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

Status write_user_entry_points(const UserEntryPoints& where) {
    const fs::path program = where.current / "bin" / "orvik-ai";
    if (auto s = replace_with_link(where.bin_dir / "orvik-ai", program); !s) return s;

    const std::string entry_name = where.app_id + ".desktop";
    auto shipped = shell::read_whole_file(where.current / "share" / "applications" / entry_name);
    if (!shipped) return error("the bundle has no desktop entry: " + shipped.error());
    std::istringstream lines(*shipped);
    std::string line, entry;
    // Every line starting Exec= or Icon= is rewritten, whichever group holds it; other lines are
    // copied unchanged, each ending in a newline.
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) line = "Exec=" + exec_quoted(program.string());
        else if (line.rfind("Icon=", 0) == 0)
            line = "Icon=" + (where.current / "share" / "icons" / "hicolor" / "scalable" / "apps" /
                              (where.app_id + ".svg")).string();
        entry += line + "\n";
    }
    if (auto s = shell::write_file_atomically(where.applications_dir / entry_name, entry); !s)
        return error("cannot write the desktop entry: " + s.error());

    // The autostart entry runs the same path through current, so an update needs no rewrite.
    if (auto s = XdgAutostart(where.autostart_dir, where.app_id, program.string()).enable(); !s)
        return error("cannot write the autostart entry: " + s.error());
    return Status::success();
}

}  // namespace orvik::linux_shell
