/*
 * Builds the Linux desktop backend. On X11 it is the plain Linux desktop, with capture consent
 * asked through a dialog. On Wayland it is a mix that picks each service from the best source
 * present: Sway IPC, KWin scripts, a foreign-toplevel list or the accessibility tree for the app
 * in front, plus a data-control clipboard, a virtual or portal keyboard, and screencopy where the
 * compositor offers them. The Wayland constructor records in `missing_` each feature its chosen
 * pieces cannot give. It then assembles a second platform::Desktop from the chosen services and
 * the Linux desktop's remaining ones, and desktop() returns that.
 */
#include <charconv>
#include <cstdlib>
#include <optional>

#include "base/try.hpp"
#include "main/desktop_backend.hpp"
#include "main/wayland_desktop.hpp"
#include "platform/kde/kwin_windows.hpp"
#include "platform/linux/app_id_process.hpp"
#include "platform/linux/atspi_active_window.hpp"
#include "platform/linux/linux_desktop.hpp"
#include "platform/sway/surface_origin_accessibility.hpp"
#include "platform/sway/sway_activator.hpp"
#include "platform/sway/sway_frontmost.hpp"
#include "platform/wayland/data_control_clipboard.hpp"
#include "platform/wayland/foreign_toplevels.hpp"
#include "platform/wayland/remote_desktop_keyboard.hpp"
#include "platform/wayland/virtual_keyboard.hpp"
#include "platform/wayland/wayland_connection.hpp"
#include "platform/wayland/wayland_window_screenshots.hpp"
#include "platform/wayland/wlr_screencopy.hpp"
#include "shell/gtk/gdk_screen_scale.hpp"
#include "base/stderr_line.hpp"
#include "shell/gtk/gtk_dialog.hpp"

namespace orvik {
namespace {

// These texts are the question and the detail of the consent dialog built below.
constexpr const char* kCaptureQuestion = "Allow Orvik AI to capture the active window?";
constexpr const char* kCaptureDetail =
    "With screenshots on, Orvik AI takes a picture of the window you summoned it from each time you send a prompt, "
    "and sends it along. Nothing is captured without your consent.";

// Window ids travel as decimal text (the app_focused payload).
Result<unsigned long> parse_window_id(const std::string& text) {
    // Accepts only a whole unsigned decimal with nothing after it, and rejects zero. For example,
    // "42" gives 42, while "42x", "-1", "" or "0" give an error, as does a number too large for
    // unsigned long.
    unsigned long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || id == 0)
        return error("Invalid window id: " + text);
    return id;
}

// Null, said once, when KWin does not tell us its windows.
std::unique_ptr<platform::kde::KWinWindows> start_kwin() {
    // A failed start yields null, so every KWin choice in the Wayland constructor falls through to
    // the next source.
    auto started = platform::kde::KWinWindows::start();
    if (started) return std::move(*started);
    stderr_line("Unavailable on this desktop: ", "the app in front and its windows (" + started.error() + ")");
    return nullptr;
}

platform::linux_x11::PermissionHooks consent_by_dialog() {
    platform::linux_x11::PermissionHooks hooks;
    // Anything but a successful boolean true, whether a dialog error, a non-boolean or false, is
    // passed on as a refusal.
    hooks.ask_screen_capture = [](std::function<void(bool)> answer) {
        gtk::confirm_dialog(kCaptureQuestion, kCaptureDetail, [answer = std::move(answer)](Result<Json> r) {
            answer(r.ok() && r->is_boolean() && r->get<bool>());
        });
    };
    return hooks;
}

class LinuxBackend final : public DesktopBackend {
public:
    // The X11 path: `wayland_desktop_` and `wayland_screenshots_` stay empty, so desktop() and
    // window_screenshot use the Linux desktop directly.
    explicit LinuxBackend(const std::filesystem::path& data_dir)
        : linux_(platform::linux_x11::LinuxDesktopOptions{.data_folder = data_dir.string(),
                                                          .permission_hooks = consent_by_dialog(),
                                                          .scale_factor = gtk::gdk_screen_scale}) {}
    // On Wayland: the clipboard through data control and keys through a
    // virtual keyboard where the compositor offers them; on Sway the app in
    // front, the windows and activation over its IPC; on KDE Plasma through
    // KWin scripts, with keys through the remote-desktop portal.
    LinuxBackend(const std::filesystem::path& data_dir, WaylandDesktop kind, const std::string& sway_socket)
        : sway_workspace_(sway_socket),
          sway_windows_(sway_socket),
          sway_activator_(sway_socket),
          kwin_(kind == WaylandDesktop::Kde ? start_kwin() : nullptr),
          wayland_(platform::wayland::WaylandConnection::open()),
          // Other wlroots desktops (Hyprland, river) list their windows to task bars.
          toplevels_(sway_socket.empty() && !kwin_ && wayland_
                         ? platform::wayland::ForeignToplevels::create(*wayland_, platform::linux_atspi::pid_of_app_id)
                         : nullptr),
          linux_(platform::linux_x11::LinuxDesktopOptions{
              .data_folder = data_dir.string(),
              .permission_hooks = consent_by_dialog(),
              .scale_factor = gtk::gdk_screen_scale,
              .no_x11_reason = "not available on Wayland yet (X11 only so far)",
              // Elsewhere (GNOME) only the accessibility tree says which app is in front.
              .workspace = !sway_socket.empty() ? static_cast<platform::Workspace*>(&sway_workspace_)
                           : kwin_               ? static_cast<platform::Workspace*>(kwin_.get())
                           : toplevels_          ? static_cast<platform::Workspace*>(toplevels_.get())
                                                 : &atspi_front_,
              .windows = !sway_socket.empty() ? static_cast<platform::WindowList*>(&sway_windows_)
                         : kwin_               ? static_cast<platform::WindowList*>(kwin_.get())
                         : toplevels_          ? static_cast<platform::WindowList*>(toplevels_.get())
                                               : &atspi_front_}) {
        // Windows, workspace, pointer, processes, permissions and clock in the final desktop are
        // taken from this desktop unchanged.
        const platform::Desktop& d = linux_.desktop();
        platform::Accessibility* accessibility = &d.accessibility;
        // The selection's extents come window-relative: moved by the window's place on the screen.
        if (!sway_socket.empty()) {
            // The wrapper gets two lookups: a pid's surface origin, and the pid of the app in
            // front, which is 0 when no app is in front. Both lambdas capture `this` and read
            // members that live as long as the backend.
            moved_.emplace(
                linux_.accessibility(), [this](std::int32_t pid) { return sway_workspace_.surface_origin(pid); },
                [this] {
                    auto front = sway_workspace_.frontmost_application();
                    return front ? front->pid : 0;
                });
            accessibility = &*moved_;
        } else if (kwin_) {
            moved_.emplace(
                linux_.accessibility(), [this](std::int32_t pid) { return kwin_->surface_origin(pid); },
                [this] {
                    auto front = kwin_->frontmost_application();
                    return front ? front->pid : 0;
                });
            accessibility = &*moved_;
        } else {
            // No window's place is known here: no element's place either.
            moved_.emplace(
                linux_.accessibility(), [](std::int32_t) { return std::optional<platform::Point>(); },
                [] { return 0; });
            accessibility = &*moved_;
        }
        // Without a Wayland connection no clipboard, virtual keyboard or screencopy is made, and
        // the checks below then count those features as missing.
        if (wayland_) {
            clipboard_ = platform::wayland::DataControlClipboard::create(*wayland_);
            if (clipboard_)
                clipboard_->follow_primary_owners([this]() -> std::optional<platform::SelectionOwner> {
                    auto front = desktop().workspace.frontmost_application();
                    if (!front) return std::nullopt;
                    return platform::SelectionOwner{front->pid, front->name.value_or(""), false};
                });
            keyboard_ = platform::wayland::VirtualKeyboard::create(
                *wayland_, [sway_socket]() -> std::uint32_t {
                    return sway_socket.empty() ? 0 : platform::sway::active_keyboard_layout(sway_socket);
                });
            screencopy_ = platform::wayland::WlrScreencopy::create(*wayland_);
        }
        // KWin gives clients no virtual keyboard: the portal's, asked for once at start.
        if (kwin_ && !keyboard_) {
            portal_keyboard_ = std::make_unique<platform::wayland::RemoteDesktopKeyboard>(
                (data_dir / "remote-desktop-token").string());
            // start reports its outcome through this callback. A failure is only logged, and
            // `portal_keyboard_` remains non-null, so it is still chosen as the keyboard below.
            portal_keyboard_->start([](Status s) {
                if (!s)
                    stderr_line("Unavailable on this desktop: ",
                                "pasting answers into the app (" + s.error() +
                                    "); an answer in Insert mode is left on the clipboard instead.");
            });
        }
        // Off Sway this stays empty, and `screencopy_` may be null; the screenshot service is
        // given both as they are.
        std::function<std::optional<platform::Rect>(std::int64_t)> window_rect;
        if (!sway_socket.empty())
            window_rect = [this](std::int64_t con_id) { return sway_workspace_.window_surface(con_id); };
        // This is set on every Wayland start, so there window_screenshot always goes through it,
        // even when screencopy was not offered.
        wayland_screenshots_.emplace(screencopy_.get(), std::move(window_rect), data_dir.string());
        // The keyboard is chosen in this order: the virtual keyboard, then the portal keyboard,
        // then the base desktop's keyboard.
        platform::Keyboard* keyboard = keyboard_ ? static_cast<platform::Keyboard*>(keyboard_.get())
                                       : portal_keyboard_ ? portal_keyboard_.get() : &d.keyboard;
        // For example, where neither Sway, KWin nor a toplevel list is available, all three
        // entries below are added. On KWin with a portal keyboard and a clipboard, only "window
        // screenshots" is added, and only when screencopy is also missing on Sway.
        const bool knows_windows = !sway_socket.empty() || kwin_ || toplevels_;
        // Insertion gives the focus back and checks it through the compositor.
        if (!knows_windows || (!keyboard_ && !portal_keyboard_) || !clipboard_)
            missing_.push_back("inserting answers into the app");
        // Screenshots need both a Sway socket, which supplies `window_rect`, and screencopy; every
        // other desktop lists them as missing.
        if (sway_socket.empty() || !screencopy_) missing_.push_back("window screenshots");
        if (sway_socket.empty() && !kwin_) missing_.push_back("placing the panel at the selection");
        // The activator follows the same order as the workspace choice: Sway, then KWin, then the
        // toplevel list, then the base desktop's activator.
        platform::AppActivator& activator =
            !sway_socket.empty() ? static_cast<platform::AppActivator&>(sway_activator_)
            : kwin_              ? static_cast<platform::AppActivator&>(*kwin_)
            : toplevels_         ? static_cast<platform::AppActivator&>(*toplevels_)
                                 : d.activator;
        // The clipboard falls back to the base desktop's clipboard when data control was not
        // offered.
        wayland_desktop_.emplace(platform::Desktop{d.windows, d.workspace, *accessibility, d.pointer, *keyboard,
                                                   clipboard_ ? *clipboard_ : d.clipboard, d.processes, activator,
                                                   d.permissions, d.clock});
    }
    // Only KWin and the toplevel list report activations. On Sway, on X11, or with neither source,
    // `activated` is dropped and never called.
    void watch_activation(std::function<void()> activated) override {
        if (kwin_) kwin_->on_activated(std::move(activated));
        else if (toplevels_) toplevels_->on_activated(std::move(activated));
    }
    std::vector<std::string> missing_facilities() const override { return missing_; }
    platform::Desktop& desktop() override { return wayland_desktop_ ? *wayland_desktop_ : linux_.desktop(); }
    // The id is read differently on each path: on Wayland it goes to the screenshot service as
    // text, while on X11 it must parse as a non-zero decimal window id. On both, the image is read
    // now and the returned function writes the PNG later.
    Result<std::function<Result<std::string>()>> window_screenshot(const std::string& window_id) override {
        if (wayland_screenshots_) return std::function<Result<std::string>()>(ORVIK_TRY(wayland_screenshots_->grab(window_id)));
        return std::function<Result<std::string>()>(
            ORVIK_TRY(linux_.grab_window_png(ORVIK_TRY(parse_window_id(window_id)))));
    }

private:
    // The X11 constructor builds these with an empty socket; the Wayland constructor passes the
    // real socket through its initialisers.
    platform::sway::SwayWorkspace sway_workspace_{""};
    platform::sway::SwayWindowList sway_windows_{""};
    platform::sway::SwayActivator sway_activator_{""};
    // Construction follows declaration order. These members come before `linux_`, so their values
    // and addresses are ready when its options are built, and the members after `linux_` can use
    // it.
    std::unique_ptr<platform::kde::KWinWindows> kwin_;
    std::unique_ptr<platform::wayland::WaylandConnection> wayland_;
    std::unique_ptr<platform::wayland::ForeignToplevels> toplevels_;
    platform::linux_atspi::AtspiActiveWindow atspi_front_;
    platform::linux_x11::LinuxDesktop linux_;
    std::optional<platform::sway::SurfaceOriginAccessibility> moved_;
    std::unique_ptr<platform::wayland::DataControlClipboard> clipboard_;
    std::unique_ptr<platform::wayland::VirtualKeyboard> keyboard_;
    std::unique_ptr<platform::wayland::RemoteDesktopKeyboard> portal_keyboard_;
    std::unique_ptr<platform::wayland::WlrScreencopy> screencopy_;
    std::optional<platform::wayland::WaylandWindowScreenshots> wayland_screenshots_;
    // Holds references into the members above, and is declared last so it is destroyed before any
    // of them.
    std::optional<platform::Desktop> wayland_desktop_;
    std::vector<std::string> missing_;
};

}  // namespace

// The Sway socket is used only when the desktop is detected as Sway and SWAYSOCK is set. For
// example, on KDE with SWAYSOCK set the socket is ignored, and the empty string turns every Sway
// path off.
std::unique_ptr<DesktopBackend> make_desktop_backend(const std::filesystem::path& data_dir, bool wayland) {
    if (!wayland) return std::make_unique<LinuxBackend>(data_dir);
    const WaylandDesktop kind = current_wayland_desktop();
    const char* sway = std::getenv("SWAYSOCK");
    return std::make_unique<LinuxBackend>(data_dir, kind,
                                          kind == WaylandDesktop::Sway && sway ? std::string(sway) : std::string());
}

}  // namespace orvik
