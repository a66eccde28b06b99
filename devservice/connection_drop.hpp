// Ends a request's connection without an answer, as a server that went away
// would. The HTTP library has no such call, so the socket is found by its two
// endpoints and shut down; the library then fails to write and closes it.
#pragma once

#include <string>

namespace orvik::devservice {

// False when no socket of this process matches the endpoints.
bool drop_connection(const std::string& local_addr, int local_port, const std::string& remote_addr,
                     int remote_port);

}  // namespace orvik::devservice
