#include <cstdlib>
#include <string>
#include <vector>

#include "base/stderr_line.hpp"
#include "main/wayland_summon_key.hpp"
#include "platform/sway/sway_summon_key.hpp"

namespace orvik {
namespace {

constexpr const char* kUnavailable = "Unavailable on this desktop: ";

std::string desktop_name() {
    const char* d = std::getenv("XDG_CURRENT_DESKTOP");
    return d && *d ? d : "this Wayland desktop";
}

}  // namespace

struct WaylandSummonKey::Binding {
    std::unique_ptr<platform::sway::SwaySummonKey> sway;
};

WaylandSummonKey::WaylandSummonKey() : binding_(std::make_unique<Binding>()) {}
WaylandSummonKey::~WaylandSummonKey() = default;

Status WaylandSummonKey::register_key(const shell::Shortcut& shortcut, shell::ShortcutHandler handler) {
    const char* sway = std::getenv("SWAYSOCK");
    if (!sway || !*sway) {
        stderr_line(kUnavailable, "the Ctrl+J shortcut is not built for " + desktop_name() +
                                      " yet. To summon Orvik AI, bind a key to `orvik-ai --trigger` in your "
                                      "desktop's keyboard settings.");
        return {};
    }
    auto bound = platform::sway::SwaySummonKey::bind(sway, [shortcut, handler = std::move(handler)] {
        handler(shell::ShortcutEvent{shortcut, shell::KeyState::Pressed});
        handler(shell::ShortcutEvent{shortcut, shell::KeyState::Released});
    });
    if (!bound) {
        stderr_line(kUnavailable, "the Ctrl+J shortcut (" + bound.error() +
                                      "). To summon Orvik AI, add a binding to your Sway configuration, for example "
                                      "`bindsym Ctrl+Shift+j exec orvik-ai --trigger`, and reload it.");
        return {};
    }
    binding_->sway = std::move(*bound);
    return {};
}

void report_wayland_limits(const std::vector<std::string>& missing) {
    if (missing.empty()) return;
    std::string list;
    for (std::size_t i = 0; i < missing.size(); ++i)
        list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
    stderr_line(kUnavailable, list + (missing.size() == 1 ? " is" : " are") + " not built for " + desktop_name() +
                                  " yet (they work on X11 and Sway); asking and reading answers in the panel work.");
}

}  // namespace orvik
