// Whether a process drives terminals of its own, read from /proc: a terminal
// emulator holds the master side of each pseudo-terminal it shows; a program
// started from a terminal holds only the slave side (/dev/pts/N).
#pragma once

#include <cstdint>
#include <filesystem>

namespace orvik::platform::linux_proc {

// False when the process is gone or its descriptors cannot be read (another
// user's process): the caller's other signals decide then.
bool holds_pty_master(std::int32_t pid, const std::filesystem::path& proc = "/proc");

}  // namespace orvik::platform::linux_proc
