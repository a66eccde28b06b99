#include "support/target_app.hpp"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <vector>

extern char** environ;

namespace orvik::testing {

std::string escape_text(const std::string& raw) {
    gchar* e = g_strescape(raw.c_str(), nullptr);
    std::string out(e);
    g_free(e);
    return out;
}

std::string unescape_text(const std::string& escaped) {
    gchar* e = g_strcompress(escaped.c_str());
    std::string out(e);
    g_free(e);
    return out;
}

std::unique_ptr<TargetApp> TargetApp::start(const Options& o, std::string* why) {
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) || pipe2(from_child, O_CLOEXEC)) return nullptr;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
    std::vector<std::string> args = {ORVIK_TARGET_APP, "--wm-class", o.wm_class, "--x", std::to_string(o.x),
                                     "--y", std::to_string(o.y)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::unique_ptr<TargetApp> app(new TargetApp);
    int rc = posix_spawn(&app->pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(to_child[0]);
    close(from_child[1]);
    app->in_ = to_child[1];
    app->out_ = from_child[0];
    if (rc != 0) {
        if (why) *why = "spawn failed";
        app->pid_ = -1;
        return nullptr;
    }
    std::string line;
    while (app->read_line(line, 10000)) {
        if (line.rfind("ready ", 0) == 0) {
            std::istringstream s(line.substr(6));
            int pid = 0;
            s >> pid >> app->xid_;
            return app;
        }
    }
    if (why) *why = "the target app did not report ready";
    return nullptr;
}

TargetApp::~TargetApp() {
    if (pid_ > 0) {
        (void)!write(in_, "quit\n", 5);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            g_usleep(10000);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

bool TargetApp::read_line(std::string& line, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, std::size_t(n));
    }
}

std::string TargetApp::command(const std::string& line) {
    std::string l = line + "\n";
    if (write(in_, l.data(), l.size()) != ssize_t(l.size())) return "err write failed";
    std::string reply;
    if (!read_line(reply, 10000)) return "err no reply";
    if (reply == "ok") return "";
    if (reply.rfind("ok ", 0) == 0) return reply.substr(3);
    return reply;
}

std::string TargetApp::text_of(const std::string& widget) { return unescape_text(command("get " + widget)); }

}  // namespace orvik::testing
