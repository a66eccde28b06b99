/*
 * Builds the fixed window set on GTK and looks its windows up by label. create makes one
 * GtkShellWindow per table entry, binds it to a fresh bridge endpoint, applies the view settings
 * and navigation policy, and starts loading the entry page; the first view is passed as the
 * related view of every later one. Each view's load-changed handler owns a LoadLog that logs the
 * load time and counts the set's pages down. When the count reaches zero, freed heap is returned
 * once on a low-priority idle. find and open skip closed windows, while any does not.
 */
#include "shell/gtk/gtk_window_set.hpp"

#include <malloc.h>

#include <fmt/format.h>

#include "shell/gtk/app_origin.hpp"
#include "shell/gtk/navigation_policy.hpp"
#include "shell/gtk/web_view_settings.hpp"
#include "shell/log.hpp"
#include "shell/window_set.hpp"

namespace orvik::gtk {
namespace {

// One per view, owned by the signal connection and deleted by its destroy notify; pages_loading
// points into the GtkWindowSet, so the set has to outlive the connections.
struct LoadLog {
    GtkShellWindow* window;
    std::chrono::steady_clock::time_point started;
    int* pages_loading;
    bool counted = false;
};

// Serving the pages decompresses the embedded files once per window; those
// buffers are freed but glibc keeps the pages. Handing them back once every
// page is up lowers the idle footprint for the rest of the run.
void return_freed_heap_when_loaded(LoadLog& load) {
    // counted keeps a page that finishes loading again from counting twice. With three windows the
    // counter goes 3, 2, 1, 0, and only the load that reaches 0 schedules the trim.
    if (load.counted) return;
    load.counted = true;
    if (--*load.pages_loading > 0) return;
    g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
    }, nullptr, nullptr);
}

}  // namespace

void GtkWindowSet::create(WebKitWebContext* context, GtkBridge& bridge, bool automation,
                          std::chrono::steady_clock::time_point started) {
    WebKitWebView* first = nullptr;
    // The count is set before any load starts, so an early finish cannot reach zero while windows
    // are still missing.
    pages_loading_ = static_cast<int>(std::size(shell::kWindowSet));
    for (const shell::WindowSpec& spec : shell::kWindowSet) {
        GtkBridge::Endpoint& endpoint = bridge.open_endpoint();
        auto window = std::make_unique<GtkShellWindow>(spec, context, first, GtkBridge::content_manager(endpoint),
                                                       automation);
        GtkBridge::bind(endpoint, *window);
        WebKitWebView* view = window->view();
        apply_web_view_settings(view);
        apply_navigation_policy(view);
        g_signal_connect_data(
            view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                // Started, redirected and committed events are ignored; only a finished load is
                // timed and counted.
                if (e != WEBKIT_LOAD_FINISHED) return;
                auto* load = static_cast<LoadLog*>(p);
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - load->started)
                                    .count();
                shell::log(shell::LogLevel::Info, "shell",
                           fmt::format("page loaded in window `{}` {} ms after start", load->window->label(), ms));
                return_freed_heap_when_loaded(*load);
            }),
            new LoadLog{window.get(), started, &pages_loading_}, [](gpointer p, GClosure*) { delete static_cast<LoadLog*>(p); },
            GConnectFlags(0));
        // Only the first view is kept, so every later window is related to that one view.
        if (!first) first = view;
        webkit_web_view_load_uri(view, kEntryPage);
        windows_.push_back(std::move(window));
    }
}

GtkShellWindow* GtkWindowSet::find(std::string_view label) const {
    for (const auto& w : windows_)
        if (w->label() == label && !w->closed()) return w.get();
    return nullptr;
}

GtkShellWindow* GtkWindowSet::any(std::string_view label) const {
    for (const auto& w : windows_)
        if (w->label() == label) return w.get();
    return nullptr;
}

std::vector<GtkShellWindow*> GtkWindowSet::open() const {
    std::vector<GtkShellWindow*> out;
    for (const auto& w : windows_)
        if (!w->closed()) out.push_back(w.get());
    return out;
}

}  // namespace orvik::gtk
