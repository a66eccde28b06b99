// The floor of the start-up and memory figures: the least a WebKitGTK program with
// the program's three views can cost. Three windows (one shown, as at a first
// start), each with a web view of the same settings, sharing one web process, in
// WebKit's sandbox, each loading an empty page. It logs each page's load in the
// program's own format, so startup_memory.py measures it as it measures the program.
#include <cstdlib>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "shell/gtk/web_view_settings.hpp"

namespace {

constexpr const char* kLabels[] = {"main", "welcome", "settings"};

void log_loaded(const char* label) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    std::printf("[%s.%03dZ][INFO][shell] page loaded in window `%s`\n", stamp, static_cast<int>(ms), label);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does: without it the web process crashes where it cannot
    // composite (Xvfb has no GL), and no page ever loads.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitWebView* first = nullptr;
    for (const char* label : kLabels) {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 550, 400);
        auto* view = WEBKIT_WEB_VIEW(first ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, nullptr)
                                           : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
        orvik::gtk::apply_web_view_settings(view);
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer label) {
                             if (e == WEBKIT_LOAD_FINISHED) log_loaded(static_cast<const char*>(label));
                         }),
                         const_cast<char*>(label));
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        if (first == nullptr) first = view;
        if (label == kLabels[1]) gtk_widget_show(window);
        g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        webkit_web_view_load_uri(view, "data:text/html,%3C!doctype%20html%3E%3Ctitle%3E%3C/title%3E");
    }
    gtk_main();
    g_object_unref(context);
    return 0;
}
