// Finds the end of a request head in the bytes received so far, within caps on
// its size and its number of lines.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvik::devservice {

struct HeadLimits {
    std::size_t max_bytes = 64 * 1024;  // the whole head, its closing blank line included
    std::size_t max_lines = 100;        // the request line and the header lines
};

// Reads the head as the HTTP library does: the first line is the request line,
// and the head ends at the first later line that is exactly CRLF (a lone LF line
// does not end it).
class HeadScanner {
public:
    enum class State { Incomplete, Complete, TooLarge };

    explicit HeadScanner(HeadLimits limits = {}) : limits_(limits) {}

    // `received` holds the connection's bytes from the head's first byte on, and
    // only grows between calls; each byte is looked at once.
    State scan(std::string_view received);
    // Bytes of the head, its blank line included; valid once Complete.
    std::size_t size() const { return end_; }
    // For the next request on the connection.
    void reset() { *this = HeadScanner(limits_); }

private:
    HeadLimits limits_;
    std::size_t scanned_ = 0;
    std::size_t line_start_ = 0;
    std::size_t lines_ = 0;
    std::size_t end_ = 0;
    State state_ = State::Incomplete;
};

}  // namespace orvik::devservice
