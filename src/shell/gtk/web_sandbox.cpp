#include "shell/gtk/web_sandbox.hpp"

#include <string>

#include "base/stderr_line.hpp"
#include "base/gobject_ref.hpp"

namespace orvik::gtk {
namespace {

// WebKit launches these two by these paths; a missing one makes every web
// process fail to start rather than run unconfined.
constexpr const char* kBwrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// Why bubblewrap cannot build WebKit's namespaces here, or empty when it can.
// The probe asks for the same namespaces WebKit does; where user namespaces
// are off (a sysctl, a container) it fails the same way the web process would.
std::string sandbox_unavailable() {
    if (!g_file_test(kBwrap, G_FILE_TEST_IS_EXECUTABLE)) return std::string(kBwrap) + " is not installed";
    if (!g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE)) return std::string(kDbusProxy) + " is not installed";
    const char* argv[] = {kBwrap,          "--unshare-user-try", "--unshare-pid", "--unshare-ipc",
                          "--unshare-uts", "--unshare-net",      "--die-with-parent",
                          "--ro-bind",     "/",                  "/",
                          "/bin/true",     nullptr};
    GCharPtr err_out;
    gint status = 0;
    GErrorPtr error;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                      nullptr, err_out.out(), &status, error.out()))
        return error->message;
    if (!g_spawn_check_wait_status(status, nullptr)) {
        std::string why = err_out ? err_out.get() : "";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        return why.empty() ? "bubblewrap failed" : why;
    }
    return {};
}

}  // namespace

void enable_web_sandbox(WebKitWebContext* context) {
    if (const std::string why = sandbox_unavailable(); !why.empty()) {
        stderr_line("Warning: the web content runs without WebKit's sandbox: ", why);
        return;
    }
    // No folder is added: the page's files come through the app scheme from
    // this process, and everything the page reads or writes goes through the
    // bridge, so the web process needs nothing beyond WebKit's own defaults.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    // WebKit mounts the Wayland socket from XDG_RUNTIME_DIR only; a display
    // named by its whole path (a compositor of another user) is mounted
    // itself, the socket alone, so the web process can still draw.
    if (const char* wayland = g_getenv("WAYLAND_DISPLAY"); wayland && g_path_is_absolute(wayland) &&
                                                            g_file_test(wayland, G_FILE_TEST_EXISTS))
        webkit_web_context_add_path_to_sandbox(context, wayland, TRUE);
}

}  // namespace orvik::gtk
