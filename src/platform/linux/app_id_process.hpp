// The process behind a Wayland app id, which wlroots' window list does not
// tell: our own windows are ours; else the accessibility bus's application of
// that name (compared without case), one with an active window first; else
// the one process whose command has that name. 0 when none is found, or
// several share the command and none is known to the accessibility bus.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvik::platform::linux_atspi {

std::int32_t pid_of_app_id(const std::string& app_id);

}  // namespace orvik::platform::linux_atspi

namespace orvik::platform::linux_proc {

// The one process whose command name (as /proc keeps it, cut at 15 bytes) is
// `name`; 0 when none or several are.
std::int32_t only_process_named(const std::string& name, const std::filesystem::path& proc = "/proc");

}  // namespace orvik::platform::linux_proc
