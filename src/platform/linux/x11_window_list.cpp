/*
 * Lists the viewable client windows in the order clients_front_to_back gives them, skipping
 * windows whose type list contains the desktop type. For each window it reports the owner pid, the
 * class name, the X window id and the client-area bounds. client_area_pixels finds the bounds in
 * physical pixels in root coordinates, and on_screen_windows divides them by the connection's
 * scale to get logical points. Each X query runs under an X11ErrorTrap.
 */
#include "platform/linux/x11_window_list.hpp"

#include "platform/linux/x11_headers.hpp"

#include <algorithm>

#include "platform/linux/x11_properties.hpp"

namespace orvik::platform::linux_x11 {
namespace {

bool is_viewable(X11Connection& c, ::Window w) {
    X11ErrorTrap trap(c);
    XWindowAttributes a{};
    return XGetWindowAttributes(c.display(), w, &a) && a.map_state == IsViewable;
}

bool is_desktop_window(X11Connection& c, ::Window w) {
    std::vector<unsigned long> types = read_longs(c, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    Atom desktop = c.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    return std::find(types.begin(), types.end(), desktop) != types.end();
}

}  // namespace

std::optional<Rect> client_area_pixels(X11Connection& c, ::Window w) {
    X11ErrorTrap trap(c);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(c.display(), w, &a)) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = None;
    // Translating the window's own origin (0,0) into root coordinates gives its top-left corner on
    // screen. x or y is negative when the window sticks out past the top or left edge.
    if (!XTranslateCoordinates(c.display(), w, c.root(), 0, 0, &x, &y, &child)) return std::nullopt;
    // A nonzero trapped code means one of the two requests failed, such as when the window was
    // destroyed between them. The window is then reported as gone.
    if (trap.sync_and_check() != 0) return std::nullopt;
    return Rect{double(x), double(y), double(a.width), double(a.height)};
}

X11WindowList::X11WindowList(std::shared_ptr<X11Connection> connection) : conn_(std::move(connection)) {}

std::vector<WindowEntry> X11WindowList::on_screen_windows() {
    std::vector<WindowEntry> out;
    if (!conn_) return out;
    X11Connection& c = *conn_;
    const double s = c.scale();
    for (::Window w : clients_front_to_back(c)) {
        if (!is_viewable(c, w) || is_desktop_window(c, w)) continue;
        WindowEntry e;
        if (auto pid = window_pid(c, w)) e.owner_pid = *pid;
        // Example: with scale 2, a client area at (200, 100) sized 1600x1200 becomes (100, 50,
        // 800, 600) in points. A window whose area can't be read is still listed, with
        // WindowEntry's default bounds.
        if (auto r = client_area_pixels(c, w)) e.bounds = Rect{r->x / s, r->y / s, r->width / s, r->height / s};
        if (auto name = window_class(c, w)) e.owner_name = std::move(*name);
        e.number = static_cast<std::int64_t>(w);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace orvik::platform::linux_x11
