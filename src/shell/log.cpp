#include "shell/log.hpp"

#include <chrono>
#include <ctime>
#include <string>

#include <fmt/format.h>

namespace orvik::shell {
namespace {

const char* level_name(LogLevel l) {
    switch (l) {
        case LogLevel::Trace: return "TRACE";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    return "?";
}

std::string timestamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The milliseconds within the current second: 1234567 ms since the epoch gives 567, printed as
    // .567.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // gmtime_r formats UTC into a local tm, keeping concurrent callers apart.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return fmt::format("{}.{:03}Z", buf, ms);
}

// Atomic so any thread's log() sees the installed pointer; it does not own the Log, which must
// outlive its installation.
std::atomic<Log*> g_log{nullptr};

}  // namespace

Log::Log(std::filesystem::path file, std::uintmax_t limit) : file_(std::move(file)), limit_(limit) { open_file(); }

Log::~Log() {
    if (out_) std::fclose(out_);
}

void Log::open_file() {
    if (file_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Appending keeps an earlier run's lines, and "e" opens with close-on-exec; the size is read
    // back so those lines count toward the limit.
    out_ = std::fopen(file_.c_str(), "ae");
    if (!out_) return;
    size_ = std::filesystem::file_size(file_, ec);
    if (ec) size_ = 0;
}

void Log::write(LogLevel level, std::string_view target, std::string_view message) {
    std::string line = fmt::format("[{}][{}][{}] {}\n", timestamp(), level_name(level), target, message);
    std::lock_guard g(lock_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (!out_) return;
    // A single record larger than the limit is cut, so the file never exceeds it.
    if (line.size() > limit_) line.resize(limit_);
    // With limit 40000, size 39950 and a 60-byte line, 40010 passes the limit, so the file becomes
    // .1, replacing any older .1, and the line starts the new file. If reopening fails, out_ stays
    // null and later records reach stdout only.
    if (size_ + line.size() > limit_) {
        std::fclose(out_);
        out_ = nullptr;
        std::error_code ec;
        std::filesystem::path old = file_;
        old += ".1";
        std::filesystem::rename(file_, old, ec);
        out_ = std::fopen(file_.c_str(), "we");
        size_ = 0;
        if (!out_) return;
    }
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
    size_ += line.size();
}

Log* global_log() { return g_log.load(); }
void set_global_log(Log* log) { g_log.store(log); }

void log(LogLevel level, std::string_view target, std::string_view message) {
    if (Log* l = g_log.load()) l->write(level, target, message);
}

}  // namespace orvik::shell
