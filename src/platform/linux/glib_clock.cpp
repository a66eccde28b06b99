/*
 * sleep_for blocks the calling thread. after hands a heap copy of the callback to a one-shot GLib
 * timeout, whose destroy notify deletes the copy once it has run or when the source is removed.
 */
#include "platform/linux/glib_clock.hpp"

#include <glib.h>

#include <thread>

namespace orvik::platform::linux_x11 {

void GlibClock::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void GlibClock::after(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto* job = new std::function<void()>(std::move(fn));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace orvik::platform::linux_x11
