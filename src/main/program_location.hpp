// Where the running program lives, and which binary its entry points (launch
// at login, relaunch, icons) should name.
#pragma once

#include <filesystem>
#include <string>

namespace orvik {

struct ProgramLocation {
    std::string running_binary;
    std::filesystem::path install_root;  // the per-user install's root
    // A per-user install runs from <root>/<version>/bin; its entry points go through <root>/current.
    bool per_user = false;
    std::string entry_binary;
};

ProgramLocation locate_program(const char* argv0);

}  // namespace orvik
