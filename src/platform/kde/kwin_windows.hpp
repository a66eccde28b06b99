// The active window on KDE Plasma, told by a KWin script of ours: loaded at
// start, it reports every activation (and every move of the active window)
// to an object of ours on the session bus, so questions are answered from
// what it said last, with no round trip. Activation is a one-shot script.
// Window ids are numbers of our own for KWin's window ids, as decimal text.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/gobject_ref.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "platform/app_activator.hpp"
#include "platform/geometry.hpp"
#include "platform/kde/kwin_scripting.hpp"
#include "platform/window_list.hpp"
#include "platform/workspace.hpp"

namespace orvik::platform::kde {

// What the script reports of a window.
struct KWinWindow {
    std::int32_t pid = 0;
    std::string resource_class;
    std::string caption;
    std::string uuid;   // KWin's internalId
    Rect frame;         // with the title bar and borders
    Rect surface;       // where the window's own surface starts (AT-SPI's extents are relative to it)
    bool layer = false; // a layer surface (a panel of the desktop's, or ours)
};

// A report as the script sends it (JSON); nullopt when it is not one.
std::optional<KWinWindow> parse_window_report(const Json& report);

class KWinWindows final : public Workspace, public WindowList, public AppActivator {
public:
    // Errors: no session bus, no KWin on it, the script refused.
    static Result<std::unique_ptr<KWinWindows>> start();
    ~KWinWindows() override;

    std::optional<FrontmostApp> frontmost_application() override;
    bool runs_terminal(std::int32_t pid) override;
    std::vector<WindowEntry> on_screen_windows() override;
    Status activate(std::string_view name) override;
    Status activate_window(std::string_view window_id, std::string_view name) override;

    // Where `pid`'s window surface starts, when it is the active window.
    std::optional<Point> surface_origin(std::int32_t pid) const;
    // Runs on the main loop when another window becomes the active one.
    void on_activated(std::function<void()> activated) { activated_ = std::move(activated); }

private:
    KWinWindows() = default;
    static void method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                            GVariant* args, GDBusMethodInvocation* invocation, gpointer self);
    void take_report(const std::string& json);
    std::int64_t number_of(const std::string& uuid);

    GRef<GDBusConnection> bus_;
    std::unique_ptr<KWinScripting> scripting_;
    guint registration_ = 0;
    std::string kwin_owner_;
    std::optional<KWinWindow> active_;
    std::map<std::string, std::int64_t> numbers_;
    std::int64_t next_number_ = 1;
    std::function<void()> activated_;
    int activations_ = 0;
};

}  // namespace orvik::platform::kde
