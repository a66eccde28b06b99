// Where the running program lives, and which binary its entry points (launch
// at login, relaunch, icons) should name.
#pragma once

#include <filesystem>
#include <string>

namespace orvik {

struct ProgramLocation {
    std::string running_binary;
    std::filesystem::path install_root;  // the per-user install's root
    // A per-user install runs from <root>/<version>/bin/orvik-ai; its entry points go
    // through <root>/current. Only such a program updates itself.
    bool per_user = false;
    std::string entry_binary;
};

ProgramLocation locate_program(const char* argv0);

// Whether `binary` is exactly <root>/<version>/bin/orvik-ai, as the updater lays it out;
// a program anywhere else (a build tree, another prefix) is not one it put there.
bool runs_from_version_folder(const std::filesystem::path& binary, const std::filesystem::path& root);

}  // namespace orvik
