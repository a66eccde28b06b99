// The X time of the user's last action that this program saw outside GDK's own
// event handling (the summon key is grabbed on the root window and never reaches
// GDK). Activating a window with the time of the action that asked for it is
// what the window manager expects, and it spares a round trip to the server.
#pragma once

#include <cstdint>

namespace orvik::gtk {

void note_user_action_time(std::uint32_t x_time);

// The noted time while the action is at most a moment old; 0 otherwise.
std::uint32_t recent_user_action_time();

}  // namespace orvik::gtk
