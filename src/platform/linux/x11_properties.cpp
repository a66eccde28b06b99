#include "platform/linux/x11_properties.hpp"

#include "platform/linux/x11_headers.hpp"
#include "platform/utf8_text.hpp"
#include "base/handle.hpp"

#include <algorithm>

namespace orvik::platform::linux_x11 {

std::vector<unsigned long> read_longs(X11Connection& c, ::Window w, const char* property, Atom type) {
    X11ErrorTrap trap(c);
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, remaining = 0;
    Handle<unsigned char, XFree> data;
    std::vector<unsigned long> out;
    int rc = XGetWindowProperty(c.display(), w, c.atom(property), 0, 1 << 20, False, type, &actual_type,
                                &actual_format, &count, &remaining, data.out());
    if (rc == Success && data && actual_type == type && actual_format == 32) {
        // Xlib hands 32-bit items out as longs.
        auto* items = reinterpret_cast<unsigned long*>(data.get());
        out.assign(items, items + count);
    }
    return out;
}

std::vector<::Window> clients_front_to_back(X11Connection& c) {
    std::vector<unsigned long> ids = read_longs(c, c.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    std::vector<::Window> out(ids.rbegin(), ids.rend());  // the property lists bottom to top
    return out;
}

std::optional<::Window> active_window(X11Connection& c) {
    std::vector<unsigned long> v = read_longs(c, c.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (v.empty() || v[0] == None) return std::nullopt;
    return static_cast<::Window>(v[0]);
}

std::optional<std::int64_t> window_pid(X11Connection& c, ::Window w) {
    std::vector<unsigned long> v = read_longs(c, w, "_NET_WM_PID", XA_CARDINAL);
    if (v.empty()) return std::nullopt;
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(v[0]));
}

std::optional<std::string> window_class(X11Connection& c, ::Window w) {
    X11ErrorTrap trap(c);
    XClassHint hint{};
    if (!XGetClassHint(c.display(), w, &hint)) return std::nullopt;
    Handle<char, XFree> name(hint.res_name), app_class(hint.res_class);
    if (!app_class) return std::nullopt;
    // Any bytes may stand in a property; the rest of the program takes text as UTF-8.
    return utf8_lossy(app_class.get());
}

std::optional<::Window> client_containing(X11Connection& c, ::Window w) {
    X11ErrorTrap trap(c);
    Atom wm_state = c.atom("WM_STATE");
    // Walk up towards the root: window managers reparent clients into frames,
    // and the first window on the way that carries WM_STATE is the client.
    while (w != None && w != c.root() && w != PointerRoot) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, rest = 0;
        Handle<unsigned char, XFree> data;
        if (XGetWindowProperty(c.display(), w, wm_state, 0, 0, False, AnyPropertyType, &type, &format, &n, &rest,
                               data.out()) == Success &&
            type != None)
            return w;
        auto parent = parent_window(c, w);
        if (!parent) return std::nullopt;
        w = *parent;
    }
    return std::nullopt;
}

std::optional<::Window> parent_window(X11Connection& c, ::Window w) {
    ::Window root = None, parent = None;
    Handle<::Window, XFree> children;
    unsigned int count = 0;
    if (!XQueryTree(c.display(), w, &root, &parent, children.out(), &count)) return std::nullopt;
    return parent;
}

}  // namespace orvik::platform::linux_x11
