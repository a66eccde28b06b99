// Finds the socket of a request's connection by its two endpoints: the HTTP
// library does not hand its descriptor to route handlers.
#pragma once

#include <string>

namespace orvik::devservice {

struct ConnectionEndpoints {
    std::string local_addr;
    int local_port = -1;
    std::string remote_addr;
    int remote_port = -1;
};

// The descriptor (still owned by the library), or -1 when no socket of this process matches.
int find_connection_socket(const ConnectionEndpoints& endpoints);

// True once the peer has closed or reset the connection. Reads nothing.
bool peer_has_left(int fd);

}  // namespace orvik::devservice
