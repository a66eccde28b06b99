// A top-level GTK window hosting one web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/application.hpp"
#include "shell/window.hpp"
#include "shell/window_set.hpp"
#include "shell/gtk/layer_surface.hpp"
#include "shell/gtk/window_opacity.hpp"

namespace orvik::gtk {

class GtkShellWindow final : public shell::Window {
public:
    // `related` is null for the first view; the others share its web process.
    GtkShellWindow(const shell::WindowSpec& spec, WebKitWebContext* context, WebKitWebView* related,
                   WebKitUserContentManager* content, bool automation);
    ~GtkShellWindow() override;

    const std::string& label() const override { return label_; }
    Status show() override;
    Status hide() override;
    Status close() override;
    Status center() override;
    Status set_focus() override;
    Result<bool> is_visible() const override;
    Status set_position(double x, double y) override;
    Status set_size(double width, double height) override;
    Result<shell::PhysicalSize> outer_size() const override;
    Status keep_bottom_edge(std::optional<double> bottom) override;
    Result<std::optional<shell::Monitor>> monitor_at(double x, double y) const override;
    Status set_content_protected(bool enabled) override;
    Status set_visible_on_all_workspaces(bool enabled) override;
    Status set_always_on_top(bool enabled) override;
    Status start_dragging() override;
    Status set_keyboard_grab(bool on) override;
    std::chrono::steady_clock::time_point last_user_input() const override { return last_input_; }

    WebKitWebView* view() const { return view_; }
    GtkWindow* gtk_window() const { return window_; }
    bool closed() const { return window_ == nullptr; }
    bool content_protected() const { return content_protected_; }

    void set_event_handler(shell::WindowEventHandler handler) { handler_ = std::move(handler); }
    // Called once the window is gone (closed by the program or destroyed).
    void set_on_destroyed(std::function<void()> fn) { on_destroyed_ = std::move(fn); }

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    // The top edge that keeps the held bottom edge for a window `height` high.
    int top_keeping_bottom(int height) const;
    static void on_destroy(GtkWidget*, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    Status require_window() const;
    shell::CloseDecision dispatch(shell::WindowEvent e);

    std::string label_;
    int reloads_ = 0;  // pages loaded again after their web process ended
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    shell::WindowEventHandler handler_;
    std::function<void()> on_destroyed_;
    bool content_protected_ = false;
    std::unique_ptr<WindowOpacity> opacity_;
    // Set for a window kept above the others on a Wayland desktop.
    std::unique_ptr<LayerSurface> layer_;
    // The press that a drag request from the page refers to.
    guint last_button_ = 0;
    gint last_x_root_ = 0;
    gint last_y_root_ = 0;
    guint32 last_time_ = 0;
    std::chrono::steady_clock::time_point last_input_{};
    // The bottom edge held through height changes (logical), with the left edge
    // of the move that set it.
    std::optional<int> kept_bottom_;
    int kept_left_ = 0;
    int configured_height_ = 0;
    // The inner size set_size last asked for (logical).
    std::optional<std::pair<int, int>> asked_size_;
};

}  // namespace orvik::gtk
