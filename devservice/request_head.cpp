/*
 * Scans the growing receive buffer for the end of a request head, picking up where the last call
 * stopped, and reports whether the head is complete, still incomplete, or over the byte or line
 * cap.
 */
#include "request_head.hpp"

#include <algorithm>

namespace orvik::devservice {

HeadScanner::State HeadScanner::scan(std::string_view received) {
    // Complete and TooLarge are final until reset, so later calls return them unchanged.
    if (state_ != State::Incomplete) return state_;
    // Bytes past the cap are never looked at: the head cannot end there.
    const std::size_t stop = std::min(received.size(), limits_.max_bytes);
    for (; scanned_ < stop; ++scanned_) {
        if (received[scanned_] != '\n') continue;
        std::size_t length = scanned_ + 1 - line_start_;
        // lines_ > 0 skips the request line, and a 2-byte line that starts with CR is exactly
        // CRLF. E.g. "GET / HTTP/1.1\r\n\r\n": the newline at 15 counts one line, the newline at
        // 17 closes a line of length 2, so end_ is 18.
        if (lines_ > 0 && length == 2 && received[line_start_] == '\r') {
            end_ = scanned_ + 1;
            return state_ = State::Complete;
        }
        if (++lines_ > limits_.max_lines) return state_ = State::TooLarge;
        line_start_ = scanned_ + 1;
    }
    // A buffer of exactly max_bytes with no end found stays Incomplete; only a longer one is
    // TooLarge.
    if (received.size() > limits_.max_bytes) state_ = State::TooLarge;
    return state_;
}

}  // namespace orvik::devservice
