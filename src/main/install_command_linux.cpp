/*
 * Installs the bundle the running binary belongs to into the per-user install root. It then writes
 * the user's entry points, aimed through <root>/current, into the launcher, applications and
 * autostart folders. If either step fails, it prints the error and returns 1; on success it prints
 * where the program went and returns 0.
 */
#include <cstdio>
#include <filesystem>

#include "base/stderr_line.hpp"
#include "main/install_command.hpp"
#include "base/paths.hpp"
#include "shell/linux/user_entry_points.hpp"
#include "update/bundle_install.hpp"

namespace orvik {
namespace fs = std::filesystem;

int run_install_command(const std::string& running_binary, const std::string& app_id, const std::string& version) {
    // <tree>/bin/orvik-ai
    const fs::path tree = fs::path(running_binary).parent_path().parent_path();
    const fs::path root = install_root();
    if (Status s = update::install_bundle_tree(tree, root, version); !s) {
        stderr_line("Install failed: ", s.error());
        return 1;
    }
    const fs::path data_home = data_dir(app_id).parent_path();
    // Two levels above the install root; the closing message names the launcher in this folder.
    const fs::path bin_dir = root.parent_path().parent_path() / "bin";  // ~/.local/bin
    if (Status s = linux_shell::write_user_entry_points(
            {root / "current", bin_dir, data_home / "applications", config_home() / "autostart", app_id});
        !s) {
        stderr_line("Install failed: ", s.error());
        return 1;
    }
    std::printf("Installed Orvik AI %s in %s.\nStart it from the application menu or with %s.\n", version.c_str(),
                (root / version).c_str(), (bin_dir / "orvik-ai").c_str());
    return 0;
}

}  // namespace orvik
