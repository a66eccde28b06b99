// Runs orvik-devservice as a child process on a free loopback port.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace devservice_test {

class ServiceProcess {
public:
    // Starts the binary with --port 0 and `args`, and waits for its "listening" line.
    explicit ServiceProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {});
    ~ServiceProcess();

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::unique_ptr<httplib::Client> client() const;

    // POSTs JSON to a control route and expects 200.
    orvik::Json control(const std::string& path, const orvik::Json& body) const;
    // A credential signed in through the control route.
    std::string credential() const;
    orvik::Json requests(const std::string& path) const;

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

// A plain TCP connection to 127.0.0.1:`port` from `source`, any loopback address
// (127.0.0.2 is another client address); -1 when it cannot connect.
int connect_raw(int port, const char* source = "127.0.0.1");

// Writes `bytes` (if any), then reads until the service closes the connection or
// `limit` passes; answers what came back (empty when the connection was reset).
std::string exchange_raw(int fd, const std::string& bytes, std::chrono::milliseconds limit);

// The resident memory of a process in KiB, -1 when unreadable.
long resident_kib(pid_t pid);

// Runs the binary to its end; answers the exit status and what it wrote to standard error.
struct RunResult {
    int exit_status;
    std::string err;
};
RunResult run_to_end(std::vector<std::string> args);

}  // namespace devservice_test
