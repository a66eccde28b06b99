/*
 * Registers the summon key on Wayland. KDE binds it through kglobalaccel and Sway through its IPC
 * socket; GNOME is only checked for an existing custom shortcut. Every path returns success, and
 * the unsupported cases only print a stderr line. refuse() keeps a refusal text only when a KDE or
 * Sway bind fails, so refusal() stays nullopt on GNOME and on the other paths. Binding holds
 * whichever binding succeeded for the object's lifetime.
 */
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/stderr_line.hpp"
#include "main/wayland_desktop.hpp"
#include "main/wayland_summon_key.hpp"
#include "platform/kde/kglobalaccel_summon_key.hpp"
#include "platform/sway/sway_summon_key.hpp"
#include "shell/linux/gnome_custom_shortcut.hpp"

namespace orvik {
namespace {

constexpr const char* kUnavailable = "Unavailable on this desktop: ";

}  // namespace

// One register_key call sets at most one of these. Destroying the pointer drops the binding.
struct WaylandSummonKey::Binding {
    std::unique_ptr<platform::sway::SwaySummonKey> sway;
    std::unique_ptr<platform::kde::KGlobalAccelSummonKey> kde;
};

WaylandSummonKey::WaylandSummonKey() : binding_(std::make_unique<Binding>()) {}
WaylandSummonKey::~WaylandSummonKey() = default;

void WaylandSummonKey::refuse(const std::string& why, const std::string& how_to) {
    stderr_line(kUnavailable, "the Ctrl+J shortcut (" + why + "). To summon Orvik AI, " + how_to + ".");
    std::string said = why;
    // Capitalises the first byte for the pages, so "could not bind" becomes "Could not bind". The
    // stderr line keeps `why` as given, inside parentheses.
    if (!said.empty()) said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
    refusal_ = said + ". To summon Orvik AI, " + how_to;
}

Status WaylandSummonKey::register_key(const shell::Shortcut& shortcut, shell::ShortcutHandler handler) {
    // The desktop bindings report a single activation, so each one is delivered to the handler as
    // Pressed and then, at once, Released.
    auto press = [shortcut, handler = std::move(handler)] {
        handler(shell::ShortcutEvent{shortcut, shell::KeyState::Pressed});
        handler(shell::ShortcutEvent{shortcut, shell::KeyState::Released});
    };
    const WaylandDesktop desktop = current_wayland_desktop();
    if (desktop == WaylandDesktop::Kde) {
        auto bound = platform::kde::KGlobalAccelSummonKey::bind(press);
        if (!bound) {
            refuse(bound.error(), "add a shortcut in System Settings → Shortcuts → Add New → Command or Script, "
                                  "with the command `orvik-ai --trigger`");
            return {};
        }
        binding_->kde = std::move(*bound);
        return {};
    }
    if (desktop == WaylandDesktop::Gnome) {
        // GNOME runs `orvik-ai --trigger` for the key once its own shortcut says so.
        if (linux_shell::GnomeCustomShortcut("").present()) return {};
        stderr_line(kUnavailable, "the Ctrl+J shortcut: GNOME lets no app take a key itself. The welcome window "
                                  "and Settings can add Ctrl+J to GNOME's keyboard shortcuts, or add a custom "
                                  "shortcut yourself in Settings → Keyboard that runs `orvik-ai --trigger`.");
        return {};
    }
    const char* sway = std::getenv("SWAYSOCK");
    // Tested before the desktop check: without SWAYSOCK such a session is not detected as Sway,
    // and it would otherwise get the generic message below.
    if (sway_session_without_socket()) {
        stderr_line(kUnavailable, "the Ctrl+J shortcut: Orvik AI binds it through Sway's IPC, and this program was "
                                  "not given its socket (SWAYSOCK). Start Orvik AI inside your Sway session, or add "
                                  "`bindsym Ctrl+j exec orvik-ai --trigger` to your Sway configuration.");
        return {};
    }
    // Guards the pointer handed to bind: past this point the desktop is Sway and SWAYSOCK is
    // non-null and non-empty.
    if (desktop != WaylandDesktop::Sway || !sway || !*sway) {
        stderr_line(kUnavailable, "the Ctrl+J shortcut is not built for " + current_desktop_name() +
                                      " yet. To summon Orvik AI, bind a key to `orvik-ai --trigger` in your "
                                      "desktop's keyboard settings.");
        return {};
    }
    auto bound = platform::sway::SwaySummonKey::bind(sway, press);
    if (!bound) {
        refuse(bound.error(), "add a binding to your Sway configuration, for example "
                              "`bindsym Ctrl+Shift+j exec orvik-ai --trigger`, and reload it");
        return {};
    }
    binding_->sway = std::move(*bound);
    return {};
}

}  // namespace orvik
