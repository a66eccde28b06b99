#include "platform/linux/x11_pointer.hpp"

namespace orvik::platform::linux_x11 {

X11Pointer::X11Pointer(std::shared_ptr<X11Connection> connection) : conn_(std::move(connection)) {}

std::optional<Point> X11Pointer::location() {
    if (!conn_) return std::nullopt;
    X11ErrorTrap trap(*conn_);
    ::Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // False means the pointer is on another screen of this display.
    if (!XQueryPointer(conn_->display(), conn_->root(), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return std::nullopt;
    const double s = conn_->scale();
    return Point{rx / s, ry / s};
}

}  // namespace orvik::platform::linux_x11
