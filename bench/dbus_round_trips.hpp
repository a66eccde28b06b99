// D-Bus round trips made by this process, counted on the wire: every method
// call that waits for a reply, whichever library sends it (libatspi's cached-
// looking getters included). The benchmark links it in; product code never does.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace orvik::bench {

std::uint64_t dbus_round_trips();

// Destination and member of each call since the last take (for a breakdown).
std::map<std::string, int> take_dbus_call_log();

}  // namespace orvik::bench
