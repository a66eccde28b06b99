#include "shell/gtk/main_loop_stall_meter.hpp"

#include <algorithm>

namespace orvik::gtk {
namespace {

constexpr guint kIntervalMs = 2;

}  // namespace

MainLoopStallMeter::MainLoopStallMeter() : last_us_(g_get_monotonic_time()) {
    // Above every other source, so a late tick means the loop was busy, not
    // that other ready work went first.
    source_ = g_timeout_add_full(G_PRIORITY_HIGH - 10, kIntervalMs, &MainLoopStallMeter::tick, this, nullptr);
}

MainLoopStallMeter::~MainLoopStallMeter() {
    if (source_) g_source_remove(source_);
}

gboolean MainLoopStallMeter::tick(gpointer p) {
    auto* self = static_cast<MainLoopStallMeter*>(p);
    const gint64 now = g_get_monotonic_time();
    // GLib arms the next tick from this dispatch; what exceeds the interval is lateness.
    self->longest_us_ = std::max(self->longest_us_, now - self->last_us_ - gint64{kIntervalMs} * 1000);
    self->last_us_ = now;
    return G_SOURCE_CONTINUE;
}

double MainLoopStallMeter::take_longest_ms() {
    // A stall still in progress would be missed if only ticks counted.
    const gint64 now = g_get_monotonic_time();
    const gint64 longest = std::max(longest_us_, now - last_us_ - gint64{kIntervalMs} * 1000);
    longest_us_ = 0;
    return double(std::max<gint64>(longest, 0)) / 1000.0;
}

}  // namespace orvik::gtk
