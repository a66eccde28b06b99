// Launch at login through an XDG autostart entry.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace orvik::linux_shell {

class XdgAutostart {
public:
    // `exec` is the program's absolute path; the entry is named after the app id.
    XdgAutostart(std::filesystem::path autostart_dir, std::string app_id, std::string exec);
    Result<bool> is_enabled() const;
    Status enable() const;
    Status disable() const;
    std::filesystem::path entry() const;

private:
    std::filesystem::path dir_;
    std::string app_id_;
    std::string exec_;
};

}  // namespace orvik::linux_shell
