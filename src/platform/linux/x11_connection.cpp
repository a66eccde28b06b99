#include "platform/linux/x11_connection.hpp"

#include <cstdlib>
#include <mutex>

namespace orvik::platform::linux_x11 {
namespace {

// The handler is process-wide in Xlib; it is installed once, the first time a
// connection is opened (after the toolkit's own, whose errors it passes on).
std::mutex g_handler_lock;
XErrorHandler g_previous_handler = nullptr;
Display* g_trapped_display = nullptr;
int g_trap_depth = 0;
int g_trapped_code = 0;

int trap_errors(Display* d, XErrorEvent* e) {
    if (d == g_trapped_display) {
        if (g_trap_depth > 0 && g_trapped_code == 0) g_trapped_code = e->error_code;
        return 0;  // our own connection: never fatal, even outside a trap
    }
    return g_previous_handler ? g_previous_handler(d, e) : 0;
}

int scale_from_environment() {
    const char* s = std::getenv("GDK_SCALE");
    if (!s || !*s) return 1;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    return (*end == '\0' && v >= 1 && v <= 16) ? static_cast<int>(v) : 1;
}

}  // namespace

Result<std::shared_ptr<X11Connection>> X11Connection::open() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        const char* name = std::getenv("DISPLAY");
        return error(std::string("Cannot open the X display ") + (name ? name : "(DISPLAY is not set)"));
    }
    {
        std::lock_guard g(g_handler_lock);
        if (!g_trapped_display) {
            g_trapped_display = d;
            g_previous_handler = XSetErrorHandler(trap_errors);
        }
    }
    return std::shared_ptr<X11Connection>(new X11Connection(d));
}

X11Connection::X11Connection(Display* d) : display_(d), root_(DefaultRootWindow(d)), env_scale_(scale_from_environment()) {}

int X11Connection::scale() const {
    if (!scale_source_) return env_scale_;
    const int s = scale_source_();
    return s >= 1 && s <= 16 ? s : 1;
}

X11Connection::~X11Connection() {
    {
        std::lock_guard g(g_handler_lock);
        if (g_trapped_display == display_) {
            XSetErrorHandler(g_previous_handler);
            g_trapped_display = nullptr;
            g_previous_handler = nullptr;
        }
    }
    XCloseDisplay(display_);
}

Atom X11Connection::atom(const char* name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    Atom a = XInternAtom(display_, name, False);
    atoms_.emplace(name, a);
    return a;
}

X11ErrorTrap::X11ErrorTrap(X11Connection& c) : conn_(c) {
    XSync(conn_.display(), False);  // errors of earlier requests are not ours
    std::lock_guard g(g_handler_lock);
    saved_code_ = g_trapped_code;
    g_trapped_code = 0;
    ++g_trap_depth;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(conn_.display(), False);
    std::lock_guard g(g_handler_lock);
    --g_trap_depth;
    g_trapped_code = saved_code_;
}

int X11ErrorTrap::sync_and_check() {
    XSync(conn_.display(), False);
    std::lock_guard g(g_handler_lock);
    return g_trapped_code;
}

std::string x11_error_text(Display* d, int code) {
    char buf[256] = {};
    XGetErrorText(d, code, buf, sizeof buf);
    return buf;
}

}  // namespace orvik::platform::linux_x11
