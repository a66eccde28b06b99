/*
 * Runs one external program with posix_spawnp and collects its output under a time limit. run
 * gives each standard stream a pipe or /dev/null, spawns, keeps only the parent's ends and makes
 * them non-blocking, then loops on poll: writing input, draining standard output and error, and
 * calling waitpid after each round until the child is reaped or the deadline kills it. SIGPIPE
 * stays blocked for the whole run, so writing to a child that closed its input fails with EPIPE
 * instead of ending this process.
 */
#include "platform/linux/posix_process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

#include "base/unique_fd.hpp"

namespace orvik::platform::linux_x11 {
namespace {

std::string system_error(int err) { return std::strerror(err); }

struct Pipe {
    UniqueFd read, write;
};

// O_CLOEXEC keeps both ends out of any other exec; dup2 in the child makes a copy without that
// flag, which is how the child keeps its end.
Result<Pipe> make_pipe() {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return error(system_error(errno));
    return Pipe{UniqueFd(p[0]), UniqueFd(p[1])};
}

// Frees the file actions on every early return from run.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&a_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&a_); }
    posix_spawn_file_actions_t* get() { return &a_; }

private:
    posix_spawn_file_actions_t a_;
};

// SIGPIPE from a child that stopped reading must not end this process; it
// is blocked on this thread for the run and any pending one is swallowed.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &s, &old_);
    }
    ~SigpipeBlock() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGPIPE);
        timespec zero{};
        // Zero timeout: takes each SIGPIPE raised during the run without waiting, so none is
        // delivered once the old mask is back.
        while (sigtimedwait(&s, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t old_;
};

// A descriptor that becomes readable when the child ends; -1 on kernels
// without pidfd (the loop then polls).
int exit_descriptor(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

// Shell convention: an exit code as it is, a death by signal 9 as 137, anything else -1.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is in the pipe now; false at end of file.
bool drain(int fd, std::string& into) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, std::size_t(n));
            continue;
        }
        // Zero means end of file and the caller closes the pipe; EAGAIN means empty for now and
        // reading goes on; any other error also answers false.
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN;
    }
}

}  // namespace

PosixProcessRunner::PosixProcessRunner(std::chrono::milliseconds limit) : limit_(limit) {}

Result<ProcessOutput> PosixProcessRunner::run(const ProcessRequest& request) {
    SigpipeBlock no_sigpipe;
    SpawnActions actions;
    UniqueFd in_write, out_read, err_read;
    Pipe in_pipe, out_pipe, err_pipe;

    // Input that is present, even empty, gets a pipe; without it the child reads /dev/null.
    if (request.input) {
        auto p = make_pipe();
        if (!p) return p.take_error();
        in_pipe = std::move(*p);
        posix_spawn_file_actions_adddup2(actions.get(), in_pipe.read.get(), STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // Standard output and error are captured together or both sent to /dev/null.
    if (request.capture_output) {
        auto o = make_pipe();
        if (!o) return o.take_error();
        auto e = make_pipe();
        if (!e) return e.take_error();
        out_pipe = std::move(*o);
        err_pipe = std::move(*e);
        posix_spawn_file_actions_adddup2(actions.get(), out_pipe.write.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions.get(), err_pipe.write.get(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Nothing of ours (the X connection, D-Bus sockets) leaks into the child.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);

    // argv points into the request's strings, which outlive the spawn; posix_spawnp takes char*,
    // hence the casts.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp answers the error number itself rather than setting errno, and searches the
    // path for the program.
    if (int rc = posix_spawnp(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(), environ))
        return error(system_error(rc));

    // The parent drops the child's ends: otherwise the output pipes would never reach end of file
    // and the child would never see the end of its input.
    in_pipe.read.reset();
    out_pipe.write.reset();
    err_pipe.write.reset();
    in_write = std::move(in_pipe.write);
    out_read = std::move(out_pipe.read);
    err_read = std::move(err_pipe.read);
    for (const UniqueFd* f : {&in_write, &out_read, &err_read})
        if (*f) set_nonblocking(f->get());

    UniqueFd exited(exit_descriptor(pid));
    ProcessOutput result;
    std::string_view pending = request.input ? std::string_view(*request.input) : std::string_view();
    std::optional<std::string> failure;
    // Empty input is closed at once, so the child reads end of file straight away.
    if (request.input && pending.empty()) in_write.reset();

    const auto deadline = std::chrono::steady_clock::now() + limit_;
    int status = 0;
    bool reaped = false;
    while (!reaped) {
        pollfd fds[4];
        int n = 0;
        int i_in = -1, i_out = -1, i_err = -1, i_exit = -1;
        // Only descriptors still open are polled; a closed one keeps its index at -1 and its
        // revents is never read.
        if (in_write) fds[i_in = n++] = {in_write.get(), POLLOUT, 0};
        if (out_read) fds[i_out = n++] = {out_read.get(), POLLIN, 0};
        if (err_read) fds[i_err = n++] = {err_read.get(), POLLIN, 0};
        if (exited) fds[i_exit = n++] = {exited.get(), POLLIN, 0};

        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline the child is killed and reaped before the error, so no zombie is left.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return error(request.program + " did not finish within " + std::to_string(limit_.count()) + " ms");
        }
        // Without a pidfd (old kernels) the exit is noticed by polling.
        int timeout = exited ? int(left.count()) : std::min<int>(int(left.count()), 5);
        int rc = poll(fds, nfds_t(n), timeout);
        // A poll failure other than an interrupt kills the child; the loop goes on until waitpid
        // reaps it.
        if (rc < 0 && errno != EINTR) {
            failure = system_error(errno);
            kill(pid, SIGKILL);
        }
        // Any event, POLLERR or POLLHUP included, leads to a write; a hard error such as EPIPE is
        // recorded and input stops.
        if (i_in >= 0 && fds[i_in].revents) {
            ssize_t w = ::write(in_write.get(), pending.data(), pending.size());
            if (w > 0) pending.remove_prefix(std::size_t(w));
            else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                if (!failure) failure = system_error(errno);
                in_write.reset();
            }
            // Closing after the last byte gives the child end of file.
            if (pending.empty()) in_write.reset();
        }
        if (i_out >= 0 && fds[i_out].revents && !drain(out_read.get(), result.out)) out_read.reset();
        if (i_err >= 0 && fds[i_err].revents && !drain(err_read.get(), result.err)) err_read.reset();

        // Reaping is tried after every round rather than only on the pidfd's signal, so the 5 ms
        // polling without one still ends the loop.
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) reaped = true;
        else if (w < 0 && errno != EINTR) return error(system_error(errno));
    }
    // What the program wrote before it ended is in the pipes; a child it left
    // behind (xclip serving the selection) may hold them open, so no EOF wait.
    if (out_read) drain(out_read.get(), result.out);
    if (err_read) drain(err_read.get(), result.err);
    // Input left unwritten after the child ended is reported as a broken pipe unless an earlier
    // failure is already recorded.
    if (in_write && !pending.empty() && !failure) failure = system_error(EPIPE);
    if (failure) return error(*failure);
    // The exit status is answered only when no failure occurred.
    result.exit_status = decode_status(status);
    return result;
}

}  // namespace orvik::platform::linux_x11
