// The shell's log: every level to standard output and to a per-user log file
// that never grows past its limit (the full file is moved to `<name>.1`).
#pragma once

#include <cstdio>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <string_view>

namespace orvik::shell {

enum class LogLevel { Trace, Debug, Info, Warn, Error };

class Log {
public:
    static constexpr std::uintmax_t kFileLimit = 40'000;

    // An empty path logs to standard output only.
    explicit Log(std::filesystem::path file, std::uintmax_t limit = kFileLimit);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void write(LogLevel level, std::string_view target, std::string_view message);
    const std::filesystem::path& file() const { return file_; }

private:
    void open_file();

    std::filesystem::path file_;
    std::uintmax_t limit_;
    std::mutex lock_;
    std::FILE* out_ = nullptr;
    std::uintmax_t size_ = 0;
};

// The process-wide log, installed at startup; null before that.
Log* global_log();
void set_global_log(Log* log);
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace orvik::shell
