/*
 * Scans this process's open descriptors under /proc/self/fd for the socket whose local and peer
 * endpoints, in text form, match the given ones. It also peeks at a socket without taking any
 * bytes, to tell whether its peer has closed.
 */
#include "connection_socket.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvik::devservice {
namespace {

bool same_endpoint(const sockaddr_storage& sa, const std::string& addr, int port) {
    char text[INET6_ADDRSTRLEN] = "";
    int p = -1;
    if (sa.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(sa);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        p = ntohs(in.sin_port);
    } else if (sa.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(sa);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        p = ntohs(in6.sin6_port);
    } else {
        return false;
    }
    return p == port && addr == text;
}

}  // namespace

int find_connection_socket(const ConnectionEndpoints& endpoints) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int found = -1;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", where no digits parse, and the directory's own descriptor, which is
        // listed while the scan runs.
        if (end == e->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        struct stat st {};
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        if (same_endpoint(local, endpoints.local_addr, endpoints.local_port) &&
            same_endpoint(peer, endpoints.remote_addr, endpoints.remote_port)) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

bool peer_has_left(int fd) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // A zero timeout makes this a check that never blocks; no event and a poll failure both leave
    // the peer counted as present.
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    // Readable: either the next pipelined request (still here) or the end of the stream.
    char byte;
    // MSG_PEEK leaves the byte for the library to read. Zero means an orderly close, and EAGAIN
    // means nothing is pending yet.
    ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace orvik::devservice
