/*
 * Both entry points send one _NET_ACTIVE_WINDOW client message to the root window. The target is
 * found either by class among clients front to back or by a decimal id checked against the current
 * client list. A missing connection fails each call with the stored reason.
 */
#include "platform/linux/ewmh_activation.hpp"

#include <algorithm>
#include <charconv>

#include "platform/linux/x11_frontmost.hpp"
#include "platform/linux/x11_properties.hpp"

namespace orvik::platform::linux_x11 {
namespace {

constexpr long kSourcePager = 2;  // honoured without focus-stealing checks

}  // namespace

EwmhActivator::EwmhActivator(std::shared_ptr<X11Connection> connection, std::string open_error)
    : conn_(std::move(connection)), open_error_(std::move(open_error)) {}

Status EwmhActivator::activate(std::string_view name) {
    auto failed = [&](std::string_view detail) {
        return error("Failed to activate app " + std::string(name) + ": " + std::string(detail));
    };
    if (!conn_) return failed(open_error_);
    X11Connection& c = *conn_;

    ::Window target = None;
    // Front-to-back order makes the topmost window of that class win when several match.
    for (::Window w : clients_front_to_back(c)) {
        if (window_class(c, w) == name) {
            target = w;
            break;
        }
    }
    if (target == None) return failed("no window of that name");
    return request_activation(target, name);
}

Status EwmhActivator::activate_window(std::string_view window_id, std::string_view name) {
    auto failed = [&](std::string_view detail) {
        return error("Failed to activate app " + std::string(name) + ": " + std::string(detail));
    };
    if (!conn_) return failed(open_error_);
    ::Window target = None;
    // Parsed as base 10 with no trailing characters allowed: "62914567" is accepted, "0x3c00007"
    // stops at 'x' and is rejected, and "0" is rejected as None.
    auto [end, ec] = std::from_chars(window_id.data(), window_id.data() + window_id.size(), target);
    if (ec != std::errc() || end != window_id.data() + window_id.size() || target == None)
        return failed("invalid window id " + std::string(window_id));
    const auto clients = clients_front_to_back(*conn_);
    if (std::find(clients.begin(), clients.end(), target) == clients.end()) return failed("the window is gone");
    return request_activation(target, name);
}

Status EwmhActivator::request_activation(::Window target, std::string_view name) {
    auto failed = [&](std::string_view detail) {
        return error("Failed to activate app " + std::string(name) + ": " + std::string(detail));
    };
    X11Connection& c = *conn_;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.serial = 0;
    ev.xclient.send_event = True;
    ev.xclient.window = target;
    ev.xclient.message_type = c.atom("_NET_ACTIVE_WINDOW");
    ev.xclient.format = 32;
    // The EWMH data words are the source indication, a timestamp and the requester's currently
    // active window, which is None when no frontmost client is known.
    ev.xclient.data.l[0] = kSourcePager;
    ev.xclient.data.l[1] = CurrentTime;
    ev.xclient.data.l[2] = static_cast<long>(frontmost_client(c).value_or(None));

    X11ErrorTrap trap(c);
    // Window managers receive the request through these masks on the root window; the event is not
    // propagated.
    XSendEvent(c.display(), c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    // The sync makes an X error from the send show up here and turns it into the failure text.
    if (int code = trap.sync_and_check()) return failed(x11_error_text(c.display(), code));
    return {};
}

}  // namespace orvik::platform::linux_x11
