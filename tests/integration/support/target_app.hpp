// The fixture application (tests/fixtures/orvik_target.c) started for one
// test and driven over its standard input and output.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace orvik::testing {

class TargetApp {
public:
    struct Options {
        std::string wm_class = "OrvikTarget";
        int x = 100;
        int y = 120;
    };
    // Starts the app and waits until its window is mapped; nullptr (with the
    // reason in `why`) when it does not come up.
    static std::unique_ptr<TargetApp> start(const Options& options, std::string* why = nullptr);
    static std::unique_ptr<TargetApp> start() { return start(Options{}); }
    ~TargetApp();

    pid_t pid() const { return pid_; }
    unsigned long xid() const { return xid_; }

    // Sends one command line and answers the reply line without its "ok "
    // (or the whole line when it is not "ok").
    std::string command(const std::string& line);
    // The whole text of a widget (textview, entry, label).
    std::string text_of(const std::string& widget);

private:
    TargetApp() = default;
    bool read_line(std::string& line, int timeout_ms);

    pid_t pid_ = -1;
    unsigned long xid_ = 0;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// The C escaping the app uses on its lines (g_strescape / g_strcompress).
std::string escape_text(const std::string& raw);
std::string unescape_text(const std::string& escaped);

}  // namespace orvik::testing
