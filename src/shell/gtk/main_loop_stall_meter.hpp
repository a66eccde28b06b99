// How long the main loop failed to answer: a high-priority timer that records
// how late each of its ticks ran. For benchmarks of test builds.
#pragma once

#include <glib.h>

namespace orvik::gtk {

class MainLoopStallMeter {
public:
    MainLoopStallMeter();
    ~MainLoopStallMeter();
    MainLoopStallMeter(const MainLoopStallMeter&) = delete;

    // The longest lateness (ms) since the last call; starts over.
    double take_longest_ms();

private:
    static gboolean tick(gpointer self);
    guint source_ = 0;
    gint64 last_us_ = 0;
    gint64 longest_us_ = 0;
};

}  // namespace orvik::gtk
