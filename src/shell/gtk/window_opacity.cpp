/*
 * Keeps a web view's background and its page's "opaque" class in step with whether the screen is
 * composited. The constructor connects to composited-changed and applies the current state. Each
 * apply sets the background, only for transparent windows, and swaps the document-start user
 * script for one carrying the new state. It also runs the same source in the live page, so the
 * document already shown changes too. The destructor disconnects the handler.
 */
#include "shell/gtk/window_opacity.hpp"

#include <fmt/format.h>

#include "shell/log.hpp"

namespace orvik::gtk {
namespace {

// The container's background (`bg-primary`, light), shown until the page has
// painted its own in the current theme.
constexpr GdkRGBA kOpaqueBackground{243 / 255.0, 244 / 255.0, 246 / 255.0, 1};
constexpr GdkRGBA kClear{0, 0, 0, 0};

// Example: composited true yields toggle('opaque', false), which removes the class. Before the
// root element exists, set waits for the first readystatechange.
std::string class_script(bool composited) {
    // Runs at document start, before the page's own script, and again in the live page.
    return fmt::format(
        "(() => {{ const set = () => document.documentElement.classList.toggle('opaque', {0});"
        " if (document.documentElement) set(); else document.addEventListener('readystatechange', set, {{once: true}}); }})();",
        composited ? "false" : "true");
}

}  // namespace

WindowOpacity::WindowOpacity(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content,
                             bool transparent)
    : screen_(gtk_window_get_screen(window)), view_(view), content_(content), transparent_(transparent) {
    handler_ = g_signal_connect(screen_, "composited-changed", G_CALLBACK(&WindowOpacity::on_composited_changed), this);
    apply(gdk_screen_is_composited(screen_));
}

WindowOpacity::~WindowOpacity() {
    if (handler_) g_signal_handler_disconnect(screen_, handler_);
}

void WindowOpacity::on_composited_changed(GdkScreen* screen, gpointer self) {
    auto* o = static_cast<WindowOpacity*>(self);
    const bool composited = gdk_screen_is_composited(screen);
    shell::log(shell::LogLevel::Info, "shell",
               composited ? "the screen is composited: see-through windows" : "the screen is not composited: opaque windows");
    o->apply(composited);
}

void WindowOpacity::apply(bool composited) {
    composited_ = composited;
    if (transparent_) webkit_web_view_set_background_color(view_, composited ? &kClear : &kOpaqueBackground);
    // The old script goes first, so later loads get a single script with the current state, not
    // both.
    if (script_) webkit_user_content_manager_remove_script(content_, script_.get());
    const std::string source = class_script(composited);
    script_ = UserScript(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_, script_.get());
    webkit_web_view_evaluate_javascript(view_, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvik::gtk
