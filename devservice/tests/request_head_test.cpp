/*
 * Tests HeadScanner, which finds where an HTTP request head ends while enforcing HeadLimits; the
 * cases read its two values as a byte cap and a header-line cap. scan is given the whole prefix
 * received so far on each call. It answers Incomplete, TooLarge, or Complete with size() set to
 * the head's length including the blank line. reset readies it for the next request on the same
 * connection.
 */
#include "request_head.hpp"

#include <gtest/gtest.h>

#include <string>

using orvik::devservice::HeadLimits;
using orvik::devservice::HeadScanner;
using State = HeadScanner::State;

namespace {

std::string head_of(size_t bytes) {
    // A request line, one header padded to the size, and the blank line.
    std::string start = "GET / HTTP/1.1\r\nX: ";
    // The padding is the target size minus the prefix and the four bytes of CRLF CRLF. head_of(64)
    // is 19 prefix bytes, 41 'a' bytes and 4 closing bytes, exactly 64.
    return start + std::string(bytes - start.size() - 4, 'a') + "\r\n\r\n";
}

}  // namespace

// Only CRLF CRLF ends a head, and a 4-byte "\r\n\r\n" is complete at 4. A body or a pipelined
// second request after the end stays out of size(). Lines ended by a lone LF count toward the line
// cap. The unended-line cases sit at 19 + 45 = 64 bytes (still Incomplete) and 65 (TooLarge).
TEST(HeadScanner, EndsWhereTheLibraryEndsTheHeadWithinTheCaps) {
    const HeadLimits limits{64, 3};
    struct Case {
        const char* what;
        std::string bytes;
        State state;
        size_t size;  // 0 unless Complete
    } cases[] = {
        {"a head", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", State::Complete, 27},
        {"a head and its body", "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody", State::Complete, 38},
        {"a pipelined second head", "GET / HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", State::Complete, 18},
        {"no blank line yet", "GET / HTTP/1.1\r\nHost: a\r\n", State::Incomplete, 0},
        {"a lone LF line does not end it", "GET / HTTP/1.1\r\nHost: a\n\n", State::Incomplete, 0},
        {"a line ended by LF alone is skipped", "GET / HTTP/1.1\r\nA: 1\n\r\n", State::Complete, 23},
        {"the request line cannot be the end", "\r\n\r\n", State::Complete, 4},
        {"lines at the cap", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\n\r\n", State::Complete, 30},
        {"one line over", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n", State::TooLarge, 0},
        {"lone LF lines count", "GET / HTTP/1.1\r\n\n\n\n", State::TooLarge, 0},
        {"bytes at the cap", head_of(64), State::Complete, 64},
        {"one byte over", head_of(65), State::TooLarge, 0},
        {"an unended line at the cap", "GET / HTTP/1.1\r\nX: " + std::string(45, 'a'), State::Incomplete, 0},
        {"an unended line over it", "GET / HTTP/1.1\r\nX: " + std::string(46, 'a'), State::TooLarge, 0},
    };
    for (const Case& c : cases) {
        HeadScanner whole(limits);
        EXPECT_EQ(whole.scan(c.bytes), c.state) << c.what;
        EXPECT_EQ(whole.size(), c.size) << c.what;

        // Byte by byte, as a slow client sends it: the same outcome.
        HeadScanner slow(limits);
        State state = State::Incomplete;
        // The loop feeds growing prefixes, not single bytes, and stops at the first state that is
        // no longer Incomplete, as a reading server would.
        for (size_t n = 1; n <= c.bytes.size() && state == State::Incomplete; ++n)
            state = slow.scan(std::string_view(c.bytes).substr(0, n));
        EXPECT_EQ(state, c.state) << c.what << ", byte by byte";
        EXPECT_EQ(slow.size(), c.size) << c.what << ", byte by byte";
    }
}

// After reset, size() counts from the new request: "GET /b HTTP/1.1\r\n\r\n" is 19 bytes.
TEST(HeadScanner, ResetStartsOnTheNextRequest) {
    HeadScanner scanner(HeadLimits{64, 3});
    ASSERT_EQ(scanner.scan("GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\n\r\n"), State::Complete);
    scanner.reset();
    EXPECT_EQ(scanner.scan("GET /b HTTP/1.1\r\n"), State::Incomplete);
    EXPECT_EQ(scanner.scan("GET /b HTTP/1.1\r\n\r\n"), State::Complete);
    EXPECT_EQ(scanner.size(), 19u);
}
