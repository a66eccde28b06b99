/*
 * Runs the service binary as a child process for tests and talks to it over pipes, HTTP and raw
 * sockets. `spawn` builds argv and an environment, connects the child's stdout (and optionally
 * stderr) to pipes, and launches it with posix_spawn. The environment is the test's own, minus any
 * variable the caller overrides and minus every ORVIK_UPSTREAM_ variable. `read_from` drains a
 * pipe until a marker, end of file or a deadline. `ServiceProcess` takes its port from the first
 * stdout line, makes HTTP clients for it, and on destruction sends SIGTERM and expects exit status
 * 0. The free functions open raw loopback connections, read /proc memory figures and run the
 * binary to completion.
 */
#include "service_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

extern char** environ;

namespace devservice_test {
namespace {

// Result of `spawn`. A pid of -1 means no child started; the fds are parent read ends, or -1 when
// not open.
struct Spawned {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
};

Spawned spawn(std::vector<std::string> args, const std::map<std::string, std::string>& env, bool capture_err) {
    // `posix_spawn` does not search PATH, so argv[0] must be the binary's full path.
    args.insert(args.begin(), ORVIK_DEVSERVICE_BINARY);
    std::vector<char*> argv;
    // argv points into the strings of `args`, which must stay unchanged until the spawn below
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Dropping names that `env` sets leaves the appended entry as the only copy. Dropping the
        // ORVIK_UPSTREAM_ prefix keeps such settings in the test's environment from reaching the
        // child.
        if (!env.count(name) && name.rfind("ORVIK_UPSTREAM_", 0) != 0) env_text.push_back(entry);
    }
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends from leaking into the child. The dup2 copies onto 1 and 2 do
    // not carry the flag, so those descriptors survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Without capture, the child writes to the test's own stderr.
    if (capture_err) posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    Spawned s;
    if (posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends; otherwise a read never sees end of file and `read_from`
    // would wait out its deadline.
    close(out[1]);
    close(err[1]);
    s.out_fd = out[0];
    s.err_fd = err[0];
    if (!capture_err) {
        close(err[0]);
        s.err_fd = -1;
    }
    return s;
}

// Reads until end of file or until `stop_at` has been seen, within 20 s.
std::string read_from(int fd, const std::string& stop_at) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // With an empty `stop_at`, only end of file, a read error or the deadline ends the loop.
        // With "\n", it stops after the first chunk holding a newline, which may carry more text
        // after it.
        if (!stop_at.empty() && text.find(stop_at) != std::string::npos) break;
        pollfd p{fd, POLLIN, 0};
        // The 200 ms poll makes the loop recheck the deadline even while nothing arrives.
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> args, std::map<std::string, std::string> env) {
    // Port 0 lets the service pick a free port, which it then reports in its first line.
    args.insert(args.begin(), {"--port", "0", "--quiet", "--no-probe"});
    Spawned s = spawn(std::move(args), env, false);
    pid_ = s.pid;
    if (pid_ < 0) return;
    // Only the first line is read. Stdout is closed right after it.
    std::string line = read_from(s.out_fd, "\n");
    close(s.out_fd);
    // The port is taken from the text after the last colon. For a line ending in ":41237\n", atoi
    // reads 41237 and stops at the newline. If the prefix does not match, port_ stays -1 and
    // `started()` is false.
    auto colon = line.rfind(':');
    if (line.rfind("orvik-devservice listening on http://", 0) == 0 && colon != std::string::npos)
        port_ = std::atoi(line.c_str() + colon + 1);
}

ServiceProcess::~ServiceProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until the child exits. The expectation fails the current test unless the child exited
    // normally with status 0.
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the service did not stop cleanly on SIGTERM";
}

std::unique_ptr<httplib::Client> ServiceProcess::client() const {
    // Each call makes a new client. The 30 s read timeout leaves room for slow streamed answers.
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(30, 0);
    return c;
}

orvik::Json ServiceProcess::control(const std::string& path, const orvik::Json& body) const {
    auto res = client()->Post(path.c_str(), body.dump(), "application/json");
    EXPECT_TRUE(res) << path;
    // On a failed transfer, the answer is a null Json. Parsing runs with exceptions off, so a
    // non-JSON body does not throw.
    if (!res) return nullptr;
    EXPECT_EQ(res->status, 200) << path << ": " << res->body;
    return orvik::Json::parse(res->body, nullptr, false);
}

std::string ServiceProcess::credential() const {
    auto answer = control("/__test/session", orvik::Json::object());
    // Answers "" when the route failed or its answer has no "credential" member.
    return answer.is_object() && answer.contains("credential") ? answer["credential"].get<std::string>() : "";
}

orvik::Json ServiceProcess::requests(const std::string& path) const {
    // `path` goes into the query as given, with no percent-encoding. Any failure answers an empty
    // array.
    auto res = client()->Get(("/__test/requests?path=" + path).c_str());
    if (!res || res->status != 200) return orvik::Json::array();
    return orvik::Json::parse(res->body, nullptr, false);
}

int connect_raw(int port, const char* source) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    // Binding to `source` before connecting sets the client address the service sees.
    inet_pton(AF_INET, source, &from.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string exchange_raw(int fd, const std::string& bytes, std::chrono::milliseconds limit) {
    // MSG_NOSIGNAL makes a write to a closed connection fail instead of raising SIGPIPE. A short
    // or failed send answers "".
    if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        return "";
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // Zero means end of file and a negative value is an error such as a reset; either ends the
        // read.
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
    }
    return answer;
}

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

RunResult run_to_end(std::vector<std::string> args) {
    // Empty override map, with stderr captured for the caller.
    Spawned s = spawn(std::move(args), {}, true);
    if (s.pid < 0) return {-1, "spawn failed"};
    close(s.out_fd);
    // Stderr is read to end of file first, which usually means the child has exited. The polling
    // loop below catches a child that is still alive.
    std::string err = read_from(s.err_fd, "");
    close(s.err_fd);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(s.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {  // still running: it should have refused to start
            kill(s.pid, SIGKILL);
            waitpid(s.pid, &status, 0);
            return {-1, err};
        }
        // Polls every 10 ms, so the 10 s deadline is checked about a thousand times.
        usleep(10'000);
    }
    // Death by a signal also answers -1, the same as a timeout or a failed spawn.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

}  // namespace devservice_test
