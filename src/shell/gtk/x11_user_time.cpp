#include "shell/gtk/x11_user_time.hpp"

#include <glib.h>

namespace orvik::gtk {
namespace {

// An activation later than this after the key press was not asked for by it.
constexpr gint64 kRecentUs = 1'000'000;

std::uint32_t g_x_time = 0;
gint64 g_noted_at = 0;

}  // namespace

void note_user_action_time(std::uint32_t x_time) {
    g_x_time = x_time;
    g_noted_at = g_get_monotonic_time();
}

std::uint32_t recent_user_action_time() {
    if (g_x_time == 0 || g_get_monotonic_time() - g_noted_at > kRecentUs) return 0;
    return g_x_time;
}

}  // namespace orvik::gtk
