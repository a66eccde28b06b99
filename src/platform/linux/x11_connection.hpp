// One Xlib connection of the backend's own, separate from the toolkit's, with
// atoms looked up once and X errors turned into values instead of exits.
#pragma once

#include "platform/linux/x11_headers.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace orvik::platform::linux_x11 {

class X11Connection {
public:
    // Fails when the display named by $DISPLAY cannot be opened.
    static Result<std::shared_ptr<X11Connection>> open();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    ::Window root() const { return root_; }
    Atom atom(const char* name);
    // Physical pixels per logical point, asked of the scale source at each
    // use (the toolkit's, which follows the desktop's settings as they
    // change); without one, GDK_SCALE when it is a whole number from 1 to
    // 16, else 1.
    int scale() const;
    void set_scale_source(std::function<int()> source) { scale_source_ = std::move(source); }

private:
    explicit X11Connection(Display* d);
    Display* display_;
    ::Window root_;
    int env_scale_;
    std::function<int()> scale_source_;
    std::map<std::string, Atom> atoms_;
};

// While alive, X errors on this connection are recorded instead of reaching
// the default handler (which ends the process). Errors of other connections
// go to the handler that was installed before ours.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(X11Connection& c);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
    // Syncs with the server, then answers the first error code seen (0: none).
    int sync_and_check();

private:
    X11Connection& conn_;
    int saved_code_;
};

// The display text of an X error code, e.g. "BadWindow (invalid Window parameter)".
std::string x11_error_text(Display* d, int code);

}  // namespace orvik::platform::linux_x11
