/*
 * Activates a macOS application by name by running osascript with a three-line script, passed as
 * -e arguments, and the name as the script's only argv item.
 */
#include "platform/macos/osascript_activator.hpp"

#include <fmt/format.h>

#include "platform/utf8_text.hpp"

namespace orvik::platform::macos {

Status OsascriptActivator::activate(std::string_view name) {
    ProcessRequest r;
    r.program = "osascript";
    r.args = {"-e", "on run argv", "-e", "tell application (item 1 of argv) to activate", "-e", "end run",
              std::string(name)};
    auto out = runner_.run(r);
    if (!out) return error("Failed to execute osascript: " + out.error());
    // Any nonzero exit counts as failure, and osascript's standard error is shown decoded as lossy
    // UTF-8.
    if (out->exit_status != 0) return error(fmt::format("Failed to activate app {}: {}", name, utf8_lossy(out->err)));
    return {};
}

}  // namespace orvik::platform::macos
