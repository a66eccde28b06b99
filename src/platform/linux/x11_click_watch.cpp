#include "platform/linux/x11_click_watch.hpp"

#include <glib-unix.h>

#include <cstdint>

namespace orvik::platform::linux_x11 {
namespace {

constexpr std::size_t kPressesKept = 16;

// X times are 32-bit milliseconds that wrap after 49 days.
bool later(Time a, Time b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a - b)) > 0; }

}  // namespace

std::unique_ptr<X11ClickWatch> X11ClickWatch::start() {
    auto opened = X11Connection::open();
    if (!opened) return nullptr;
    std::shared_ptr<X11Connection> c = *opened;
    Display* d = c->display();
    int xi_opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    int fixes_event = 0, fixes_error = 0;
    if (!XQueryExtension(d, "XInputExtension", &xi_opcode, &event, &error) || XIQueryVersion(d, &major, &minor) != 0 ||
        !XFixesQueryExtension(d, &fixes_event, &fixes_error))
        return nullptr;
    ::Window root = DefaultRootWindow(d);
    // Raw events reach the root whatever window the press lands in.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(d, root, &mask, 1);
    XFixesSelectSelectionInput(d, root, XInternAtom(d, "PRIMARY", False), XFixesSetSelectionOwnerNotifyMask);
    XFlush(d);
    std::unique_ptr<X11ClickWatch> watch(new X11ClickWatch(std::move(c), xi_opcode, fixes_event));
    watch->source_ = g_unix_fd_add(ConnectionNumber(d), G_IO_IN, &X11ClickWatch::on_readable, watch.get());
    return watch;
}

X11ClickWatch::X11ClickWatch(std::shared_ptr<X11Connection> connection, int xi_opcode, int fixes_event_base)
    : conn_(std::move(connection)), display_(conn_->display()), xi_opcode_(xi_opcode), fixes_event_base_(fixes_event_base) {}

X11ClickWatch::~X11ClickWatch() {
    if (source_) g_source_remove(source_);
}

gboolean X11ClickWatch::on_readable(gint, GIOCondition, gpointer self) {
    static_cast<X11ClickWatch*>(self)->drain();
    return G_SOURCE_CONTINUE;
}

void X11ClickWatch::drain() {
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == fixes_event_base_ + XFixesSelectionNotify) {
            primary_taken_ = reinterpret_cast<XFixesSelectionNotifyEvent&>(e).selection_timestamp;
            continue;
        }
        XGenericEventCookie* cookie = &e.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != xi_opcode_ || !XGetEventData(display_, cookie)) continue;
        if (cookie->evtype == XI_RawButtonPress) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (raw->detail == 1) note_press(raw->time);
        }
        XFreeEventData(display_, cookie);
    }
}

// The pointer has not moved far in the moment since the press: the window
// under it now is the one pressed.
void X11ClickWatch::note_press(Time time) {
    X11ErrorTrap trap(*conn_);  // windows come and go under the pointer
    ::Window at = DefaultRootWindow(display_), child = None, root = None;
    int rx, ry, wx, wy;
    unsigned int buttons;
    while (XQueryPointer(display_, at, &root, &child, &rx, &ry, &wx, &wy, &buttons) && child != None) at = child;
    if (at == DefaultRootWindow(display_)) return;
    presses_.push_back({at, time});
    if (presses_.size() > kPressesKept) presses_.pop_front();
}

bool X11ClickWatch::is_within(::Window window, ::Window ancestor) {
    X11ErrorTrap trap(*conn_);  // a pressed window may be gone
    const ::Window root = DefaultRootWindow(display_);
    while (window != None && window != root) {
        if (window == ancestor) return true;
        ::Window r = None, parent = None, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display_, window, &r, &parent, &children, &n)) return false;
        if (children) XFree(children);
        window = parent;
    }
    return false;
}

bool X11ClickWatch::pressed_inside_since_primary_taken(::Window owner) {
    drain();
    for (const Press& p : presses_)
        if ((primary_taken_ == 0 || later(p.time, primary_taken_)) && is_within(p.window, owner)) return true;
    return false;
}

}  // namespace orvik::platform::linux_x11
