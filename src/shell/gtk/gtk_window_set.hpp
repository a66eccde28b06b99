// The fixed window set (shell/window_set.hpp) on GTK: one window and web view
// per entry, the later views related to the first so all share one web
// process, each view with the bridge's content manager of its window.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/gtk/gtk_bridge.hpp"
#include "shell/gtk/gtk_shell_window.hpp"

namespace orvik::gtk {

class GtkWindowSet {
public:
    // Creates every window of the table in order and starts loading the page.
    void create(WebKitWebContext* context, GtkBridge& bridge, bool automation,
                std::chrono::steady_clock::time_point started);

    // nullptr when no window of that label exists or it was closed.
    GtkShellWindow* find(std::string_view label) const;
    // Every window not closed, in the table's order.
    std::vector<GtkShellWindow*> open() const;
    // Also closed ones, for handlers attached by label.
    GtkShellWindow* any(std::string_view label) const;

    void clear() { windows_.clear(); }

private:
    std::vector<std::unique_ptr<GtkShellWindow>> windows_;
    int pages_loading_ = 0;
};

}  // namespace orvik::gtk
