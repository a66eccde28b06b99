/*
 * Keeps the login autostart entry <dir>/<app id>.desktop. enable writes the whole file with the
 * quoted program path as Exec, and is_enabled reads it back and looks for that exact Exec line.
 * disable deletes the file.
 */
#include "shell/linux/xdg_autostart.hpp"

#include <fmt/format.h>

#include "shell/atomic_file.hpp"

namespace orvik::linux_shell {
namespace {

// Desktop-entry Exec quoting: the path is one argument whatever it holds.
std::string quote_exec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

XdgAutostart::XdgAutostart(std::filesystem::path autostart_dir, std::string app_id, std::string exec)
    : dir_(std::move(autostart_dir)), app_id_(std::move(app_id)), exec_(std::move(exec)) {}

std::filesystem::path XdgAutostart::entry() const { return dir_ / (app_id_ + ".desktop"); }

Result<bool> XdgAutostart::is_enabled() const {
    auto text = shell::read_whole_file(entry());
    // A missing or unreadable entry answers false rather than an error.
    if (!text) return false;
    // An entry for another binary (moved install) does not count.
    return text->find("\nExec=" + quote_exec(exec_) + "\n") != std::string::npos &&
           text->find("\nHidden=true") == std::string::npos;
}

Status XdgAutostart::enable() const {
    const std::string content = fmt::format(
        "[Desktop Entry]\nType=Application\nName=Orvik AI\nComment=Summon AI in any application with one shortcut\n"
        "Exec={}\nTerminal=false\nX-GNOME-Autostart-enabled=true\n",
        quote_exec(exec_));
    // The written file has no Hidden line and its Exec line matches is_enabled's search, so a
    // successful enable reads back as enabled.
    return shell::write_file_atomically(entry(), content);
}

Status XdgAutostart::disable() const {
    std::error_code ec;
    std::filesystem::remove(entry(), ec);
    // Removing an entry that is not there sets no error, so disabling twice succeeds.
    if (ec) return Error{fmt::format("cannot remove {}: {}", entry().string(), ec.message())};
    return {};
}

}  // namespace orvik::linux_shell
