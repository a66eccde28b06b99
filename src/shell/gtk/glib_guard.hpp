// Every call from GLib into the program (signal handlers, idle and timeout
// callbacks, event filters) runs through one of these: an exception must not
// unwind into GLib's C frames, where it would end the process. It becomes a line
// on standard error instead, and the callback answers its fallback.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "base/stderr_line.hpp"

namespace orvik::gtk {

inline void report_escaped_exception(std::string_view where) {
    try {
        throw;
    } catch (const std::exception& e) {
        stderr_line("Internal error in " + std::string(where) + ": ", e.what());
    } catch (...) {
        stderr_line("Internal error in " + std::string(where) + ": ", "unknown exception");
    }
}

template <class F>
void guarded(std::string_view where, F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
        report_escaped_exception(where);
    }
}

template <class R, class F>
R guarded_or(R fallback, std::string_view where, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        report_escaped_exception(where);
        return fallback;
    }
}

}  // namespace orvik::gtk
