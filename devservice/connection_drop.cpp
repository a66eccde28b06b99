#include "connection_drop.hpp"

#include <sys/socket.h>

#include "connection_socket.hpp"

namespace orvik::devservice {

bool drop_connection(const std::string& local_addr, int local_port, const std::string& remote_addr,
                     int remote_port) {
    int fd = find_connection_socket({local_addr, local_port, remote_addr, remote_port});
    if (fd < 0) return false;
    // Shut down, not closed: the library still owns the descriptor and closes it itself.
    shutdown(fd, SHUT_RDWR);
    return true;
}

}  // namespace orvik::devservice
