#include "shell/gtk/gtk_shell_window.hpp"

#include "base/int_range.hpp"
#include "shell/gtk/display_backend.hpp"
#include "shell/gtk/glib_guard.hpp"
#include "shell/gtk/x11_user_time.hpp"

#include "shell/gtk/x11_includes.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "shell/log.hpp"

namespace orvik::gtk {
namespace {

// The mode of the X focus event being handled. GDK reports a focus change
// caused by a keyboard grab (ours, for the summon key, or another client's)
// as a plain focus-out; it is no loss of focus.
int g_focus_mode = NotifyNormal;

GdkFilterReturn record_focus_mode(GdkXEvent* xevent, GdkEvent*, gpointer) {
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type == FocusIn || ev->type == FocusOut) {
        g_focus_mode = ev->xfocus.mode;
    } else if (ev->type == GenericEvent && ev->xcookie.data &&
               (ev->xcookie.evtype == XI_FocusIn || ev->xcookie.evtype == XI_FocusOut)) {
        g_focus_mode = static_cast<XIFocusOutEvent*>(ev->xcookie.data)->mode;
    }
    return GDK_FILTER_CONTINUE;
}

void watch_focus_modes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    gdk_window_add_filter(nullptr, &record_focus_mode, nullptr);
}

bool focus_change_by_grab() { return g_focus_mode == NotifyGrab || g_focus_mode == NotifyUngrab; }

// The summon key's own time when the window is activated for it; otherwise
// the server's time now, which costs a round trip.
guint32 activation_time(GtkWindow* w) {
    if (guint32 t = recent_user_action_time()) return t;
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
    if (gw && GDK_IS_X11_WINDOW(gw)) return gdk_x11_get_server_time(gw);
    return GDK_CURRENT_TIME;
}

}  // namespace

GtkShellWindow::GtkShellWindow(const shell::WindowSpec& spec, WebKitWebContext* context, WebKitWebView* related,
                               WebKitUserContentManager* content, bool automation)
    : label_(spec.label) {
    watch_focus_modes();
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, std::string(spec.title).c_str());
    gtk_window_set_role(window_, label_.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(spec.width), static_cast<int>(spec.height));
    gtk_window_set_decorated(window_, spec.decorations);
    gtk_window_set_keep_above(window_, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(window_, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(window_, spec.skip_taskbar);
    gtk_window_set_resizable(window_, spec.resizable);
    gtk_window_set_accept_focus(window_, TRUE);
    gtk_window_set_focus_on_map(window_, TRUE);
    if (spec.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    // Wayland lets no toplevel place or raise itself: a window kept above the others is a layer surface there.
    if (spec.always_on_top && !spec.decorations) layer_ = LayerSurface::attach(window_, label_.c_str());
    // Without layer-shell (GNOME) no Wayland client may place itself: a modal window
    // is one the compositor centres on the monitor in use.
    if (spec.always_on_top && !spec.decorations && !layer_ && opened_display_backend() == DisplayBackend::Wayland)
        gtk_window_set_modal(window_, TRUE);
    // A layer surface takes its content's natural size, not the default
    // size, and a web view's is next to nothing: it would never be seen.
    if (layer_) gtk_widget_set_size_request(GTK_WIDGET(window_), static_cast<int>(spec.width), static_cast<int>(spec.height));
    if (!spec.shadow) {
        // Without decorations X11 draws no shadow of its own; the hint keeps
        // compositors from adding one.
        gtk_window_set_type_hint(window_, spec.decorations ? GDK_WINDOW_TYPE_HINT_NORMAL : GDK_WINDOW_TYPE_HINT_UTILITY);
    }

    if (related) {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                             content, "is-controlled-by-automation", automation, nullptr));
    } else {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             content, "is-controlled-by-automation", automation, nullptr));
    }
    if (spec.transparent) {
        gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_window_get_screen(window_)))
            gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
    }
    opacity_ = std::make_unique<WindowOpacity>(window_, view_, content, spec.transparent);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    if (spec.visible) gtk_widget_show(GTK_WIDGET(window_));
}

GtkShellWindow::~GtkShellWindow() {
    opacity_.reset();
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

Status GtkShellWindow::require_window() const {
    if (!window_) return Error{fmt::format("window `{}` is closed", label_)};
    return {};
}

shell::CloseDecision GtkShellWindow::dispatch(shell::WindowEvent e) {
    if (!handler_) return shell::CloseDecision::Allow;
    return handler_(e);
}

// The pages share one web process: should it end, the page is loaded again in a
// new one rather than leaving a blank window until the program restarts. A page
// that keeps ending it is left alone after a few tries.
void GtkShellWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                               gpointer self) {
    auto* w = static_cast<GtkShellWindow*>(self);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
    constexpr int kReloads = 3;
    if (w->reloads_ >= kReloads) {
        shell::log(shell::LogLevel::Error, "shell",
                   fmt::format("the page of window `{}` {} again: not loaded again", w->label_, why));
        return;
    }
    ++w->reloads_;
    shell::log(shell::LogLevel::Error, "shell",
               fmt::format("the page of window `{}` {}: loading it again", w->label_, why));
    webkit_web_view_reload(view);
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    // A close from the window manager (Alt+F4, the title bar) never destroys
    // one of the program's windows: the handler takes the window's own hide
    // path, and without one the window is simply hidden.
    auto* w = static_cast<GtkShellWindow*>(self);
    return guarded_or(TRUE, "the close request handler", [&]() -> gboolean {
        if (w->dispatch(shell::WindowEvent::CloseRequested) == shell::CloseDecision::Allow) (void)w->hide();
        return TRUE;
    });
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    guarded("the focus handler", [&] { static_cast<GtkShellWindow*>(self)->dispatch(shell::WindowEvent::FocusGained); });
    return FALSE;
}

gboolean GtkShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    if (focus_change_by_grab()) return FALSE;
    guarded("the focus loss handler", [&] { static_cast<GtkShellWindow*>(self)->dispatch(shell::WindowEvent::FocusLost); });
    return FALSE;
}

gboolean GtkShellWindow::on_button_press(GtkWidget*, GdkEventButton* e, gpointer self) {
    auto* w = static_cast<GtkShellWindow*>(self);
    w->last_button_ = e->button;
    w->last_x_root_ = static_cast<gint>(e->x_root);
    w->last_y_root_ = static_cast<gint>(e->y_root);
    w->last_time_ = e->time;
    w->last_input_ = std::chrono::steady_clock::now();
    return FALSE;
}

gboolean GtkShellWindow::on_key_press(GtkWidget*, GdkEventKey*, gpointer self) {
    static_cast<GtkShellWindow*>(self)->last_input_ = std::chrono::steady_clock::now();
    return FALSE;
}

// A height the window got without set_size (one asked while it was hidden and
// applied at the map, after the placement had used the old one) still keeps the
// held bottom edge.
gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure* e, gpointer self) {
    auto* w = static_cast<GtkShellWindow*>(self);
    // Only a new height moves it: a window manager that keeps the window
    // elsewhere is not fought over.
    const bool new_height = e->height != w->configured_height_;
    w->configured_height_ = e->height;
    if (!w->kept_bottom_ || !new_height || w->layer_) return FALSE;
    const int top = w->top_keeping_bottom(e->height);
    if (e->y != top) gtk_window_move(w->window_, w->kept_left_, top);
    return FALSE;
}

int GtkShellWindow::top_keeping_bottom(int height) const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, kept_left_, *kept_bottom_ - 1);
    int display_top = *kept_bottom_ - height;
    if (monitor) {
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        display_top = area.y;
    }
    return std::max(display_top, *kept_bottom_ - height);
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<GtkShellWindow*>(self);
    w->opacity_.reset();
    w->window_ = nullptr;
    if (w->on_destroyed_) guarded("the window destroy handler", w->on_destroyed_);
}

Status GtkShellWindow::show() {
    if (Status s = require_window(); !s) return s;
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
}

Status GtkShellWindow::hide() {
    if (Status s = require_window(); !s) return s;
    gtk_widget_hide(GTK_WIDGET(window_));
    // The unmap sits in GDK's output buffer until the main loop runs again;
    // other connections (the backend's key chords, activation requests) must
    // find the window gone, so it is sent and processed now.
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
    return {};
}

Status GtkShellWindow::close() {
    if (Status s = require_window(); !s) return s;
    if (dispatch(shell::WindowEvent::CloseRequested) == shell::CloseDecision::Prevent) return {};
    gtk_widget_destroy(GTK_WIDGET(window_));
    return {};
}

Status GtkShellWindow::center() {
    if (Status s = require_window(); !s) return s;
    if (layer_) {
        layer_->center();
        return {};
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkMonitor* monitor = gw ? gdk_display_get_monitor_at_window(display, gw) : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return Error{"no display to centre on"};
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    kept_bottom_.reset();
    gtk_window_move(window_, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
    return {};
}

Status GtkShellWindow::set_focus() {
    if (Status s = require_window(); !s) return s;
    gtk_window_present_with_time(window_, activation_time(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
}

// On screen: shown and not minimised. A minimised window stays "visible" to
// GTK, but the user no longer sees it.
Result<bool> GtkShellWindow::is_visible() const {
    if (Status s = require_window(); !s) return s.take_error();
    GtkWidget* widget = GTK_WIDGET(window_);
    if (!gtk_widget_get_visible(widget) || !gtk_widget_get_mapped(widget)) return false;
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    return !(gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED));
}

Status GtkShellWindow::set_position(double x, double y) {
    if (Status s = require_window(); !s) return s;
    if (!std::isfinite(x) || !std::isfinite(y)) return Error{"window position is not a finite number"};
    const auto ix = int_within(std::round(x), kMinWindowCoordinate, kMaxWindowExtent);
    const auto iy = int_within(std::round(y), kMinWindowCoordinate, kMaxWindowExtent);
    if (!ix || !iy) return Error{fmt::format("window position {}, {} is off any screen", x, y)};
    kept_bottom_.reset();
    kept_left_ = *ix;
    if (layer_) return layer_->move_to(*ix, *iy);
    gtk_window_move(window_, *ix, *iy);
    return {};
}

Status GtkShellWindow::set_size(double width, double height) {
    if (Status s = require_window(); !s) return s;
    if (!(width >= 1) || !(height >= 1) || !std::isfinite(width) || !std::isfinite(height))
        return Error{fmt::format("invalid window size {} x {}", width, height)};
    // GTK 3 sizes are whole logical pixels: round up so no content is clipped.
    const auto cw = int_within(std::ceil(width), 1, kMaxWindowExtent);
    const auto ch = int_within(std::ceil(height), 1, kMaxWindowExtent);
    if (!cw || !ch) return Error{fmt::format("invalid window size {} x {}", width, height)};
    const int w = *cw, h = *ch;
    asked_size_ = {w, h};
    if (kept_bottom_ && layer_) {
        // A layer surface is placed by its margins: the new top keeps the bottom edge.
        if (Status s = layer_->move_to(kept_left_, top_keeping_bottom(h)); !s) return s;
    } else if (kept_bottom_) {
        // One request for the new place and size, so that the panel never shows
        // for a frame with its old height at the new place (over the anchor).
        const int top = top_keeping_bottom(h);
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
        if (gw && GDK_IS_X11_WINDOW(gw) && gtk_widget_get_mapped(GTK_WIDGET(window_)))
            gdk_window_move_resize(gw, kept_left_, top, w, h);
        gtk_window_move(window_, kept_left_, top);
    }
    if (!gtk_window_get_resizable(window_) || layer_) gtk_widget_set_size_request(GTK_WIDGET(window_), w, h);
    gtk_window_resize(window_, w, h);
    return {};
}

Result<shell::PhysicalSize> GtkShellWindow::outer_size() const {
    if (Status s = require_window(); !s) return s.take_error();
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    // The size last asked for, even where the window has not got it yet: one
    // asked while hidden is only applied after the next show.
    const int asked_w = asked_size_ ? asked_size_->first : w, asked_h = asked_size_ ? asked_size_->second : h;
    if (gw && gtk_widget_get_visible(GTK_WIDGET(window_))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gw, &frame);
        // Just after the first map the window manager's frame can still be
        // 1 x 1; a frame smaller than the window itself is not sized yet.
        if (frame.width >= w && frame.height >= h)
            return shell::PhysicalSize{(frame.width - w + asked_w) * scale, (frame.height - h + asked_h) * scale};
    }
    return shell::PhysicalSize{asked_w * scale, asked_h * scale};
}

Status GtkShellWindow::keep_bottom_edge(std::optional<double> bottom) {
    if (Status s = require_window(); !s) return s;
    if (!bottom) {
        kept_bottom_.reset();
        return {};
    }
    const auto line = int_within(std::round(*bottom), kMinWindowCoordinate, kMaxWindowExtent);
    if (!line) return Error{fmt::format("window edge {} is off any screen", *bottom)};
    kept_bottom_ = *line;
    return {};
}

Result<std::optional<shell::Monitor>> GtkShellWindow::monitor_at(double x, double y) const {
    if (Status s = require_window(); !s) return s.take_error();
    if (!std::isfinite(x) || !std::isfinite(y)) return std::optional<shell::Monitor>{};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    // GDK's own coordinates are logical points, as the anchor's are.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(std::floor(x)),
                                                           static_cast<int>(std::floor(y)));
    if (!monitor) return std::optional<shell::Monitor>{};
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    return std::optional<shell::Monitor>{
        shell::Monitor{area.x * scale, area.y * scale, area.width * scale, area.height * scale, double(scale)}};
}

Status GtkShellWindow::set_content_protected(bool enabled) {
    if (Status s = require_window(); !s) return s;
    // X11 lets every client read every window; the choice is kept so that it
    // applies where the platform can honour it.
    content_protected_ = enabled;
    return {};
}

Status GtkShellWindow::set_always_on_top(bool enabled) {
    if (Status s = require_window(); !s) return s;
    gtk_window_set_keep_above(window_, enabled);
    return {};
}

Status GtkShellWindow::set_visible_on_all_workspaces(bool enabled) {
    if (Status s = require_window(); !s) return s;
    if (enabled)
        gtk_window_stick(window_);
    else
        gtk_window_unstick(window_);
    return {};
}

Status GtkShellWindow::set_keyboard_grab(bool on) {
    if (Status s = require_window(); !s) return s;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
    if (!on) {
        gdk_seat_ungrab(seat);
        return {};
    }
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!own || !gtk_widget_get_visible(GTK_WIDGET(window_))) return Error{"the window is not on screen"};
    // An active grab outranks the passive key grabs of other clients (their shortcuts).
    if (GdkGrabStatus g = gdk_seat_grab(seat, own, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr, nullptr, nullptr, nullptr);
        g != GDK_GRAB_SUCCESS)
        return Error{"the keyboard is held by another application"};
    return {};
}

Status GtkShellWindow::start_dragging() {
    if (Status s = require_window(); !s) return s;
    if (last_button_ == 0) return Error{"no mouse press to drag from"};
    kept_bottom_.reset();
    gtk_window_begin_move_drag(window_, static_cast<gint>(last_button_), last_x_root_, last_y_root_, last_time_);
    return {};
}

}  // namespace orvik::gtk
