// `orvik-ai --install`: the first install from a downloaded bundle, run from the
// unpacked bundle. Answers the process's exit status.
#pragma once

#include <string>

namespace orvik {

int run_install_command(const std::string& running_binary, const std::string& app_id, const std::string& version);

}  // namespace orvik
