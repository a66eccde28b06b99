#include <charconv>
#include <cstdlib>
#include <optional>

#include "base/try.hpp"
#include "main/desktop_backend.hpp"
#include "platform/linux/linux_desktop.hpp"
#include "platform/sway/surface_origin_accessibility.hpp"
#include "platform/sway/sway_frontmost.hpp"
#include "shell/gtk/gdk_screen_scale.hpp"
#include "shell/gtk/gtk_dialog.hpp"

namespace orvik {
namespace {

constexpr const char* kCaptureQuestion = "Allow Orvik AI to capture the active window?";
constexpr const char* kCaptureDetail =
    "With screenshots on, Orvik AI takes a picture of the window you summoned it from each time you send a prompt, "
    "and sends it along. Nothing is captured without your consent.";

// Window ids travel as decimal text (the app_focused payload).
Result<unsigned long> parse_window_id(const std::string& text) {
    unsigned long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || id == 0)
        return error("Invalid window id: " + text);
    return id;
}

platform::linux_x11::PermissionHooks consent_by_dialog() {
    platform::linux_x11::PermissionHooks hooks;
    hooks.ask_screen_capture = [](std::function<void(bool)> answer) {
        gtk::confirm_dialog(kCaptureQuestion, kCaptureDetail, [answer = std::move(answer)](Result<Json> r) {
            answer(r.ok() && r->is_boolean() && r->get<bool>());
        });
    };
    return hooks;
}

class LinuxBackend final : public DesktopBackend {
public:
    explicit LinuxBackend(const std::filesystem::path& data_dir)
        : linux_(platform::linux_x11::LinuxDesktopOptions{.data_folder = data_dir.string(),
                                                          .permission_hooks = consent_by_dialog(),
                                                          .scale_factor = gtk::gdk_screen_scale}) {}
    // On Wayland: on Sway the app in front and the windows come over its IPC;
    // elsewhere nothing tells them yet.
    LinuxBackend(const std::filesystem::path& data_dir, const std::string& sway_socket)
        : sway_workspace_(sway_socket),
          sway_windows_(sway_socket),
          linux_(platform::linux_x11::LinuxDesktopOptions{
              .data_folder = data_dir.string(),
              .permission_hooks = consent_by_dialog(),
              .scale_factor = gtk::gdk_screen_scale,
              .no_x11_reason = "not available on Wayland yet (X11 only so far)",
              .workspace = sway_socket.empty() ? nullptr : &sway_workspace_,
              .windows = sway_socket.empty() ? nullptr : &sway_windows_}) {
        if (sway_socket.empty()) return;
        // The selection's extents come window-relative: moved by the window's place in Sway's layout.
        moved_.emplace(
            linux_.accessibility(), [this](std::int32_t pid) { return sway_workspace_.surface_origin(pid); },
            [this] {
                auto front = sway_workspace_.frontmost_application();
                return front ? front->pid : 0;
            });
        const platform::Desktop& d = linux_.desktop();
        sway_desktop_.emplace(platform::Desktop{d.windows, d.workspace, *moved_, d.pointer, d.keyboard, d.clipboard,
                                                d.processes, d.activator, d.permissions, d.clock});
    }
    platform::Desktop& desktop() override { return sway_desktop_ ? *sway_desktop_ : linux_.desktop(); }
    Result<std::function<Result<std::string>()>> window_screenshot(const std::string& window_id) override {
        return std::function<Result<std::string>()>(
            ORVIK_TRY(linux_.grab_window_png(ORVIK_TRY(parse_window_id(window_id)))));
    }

private:
    platform::sway::SwayWorkspace sway_workspace_{""};
    platform::sway::SwayWindowList sway_windows_{""};
    platform::linux_x11::LinuxDesktop linux_;
    std::optional<platform::sway::SurfaceOriginAccessibility> moved_;
    std::optional<platform::Desktop> sway_desktop_;
};

}  // namespace

std::unique_ptr<DesktopBackend> make_desktop_backend(const std::filesystem::path& data_dir, bool wayland) {
    if (!wayland) return std::make_unique<LinuxBackend>(data_dir);
    const char* sway = std::getenv("SWAYSOCK");
    return std::make_unique<LinuxBackend>(data_dir, sway ? sway : "");
}

}  // namespace orvik
