// The Host header: one host (a name, an IPv4 literal or a bracketed IPv6 literal)
// and an optional port, or the request is refused. The update feed builds its
// URLs from it, so nothing else may pass.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "loopback.hpp"
#include "service_process.hpp"

using devservice_test::connect_raw;
using devservice_test::exchange_raw;
using devservice_test::ServiceProcess;
using orvik::devservice::parse_host_header;
using namespace std::chrono_literals;

namespace {
namespace fs = std::filesystem;

// The good table shows how parse_host_header normalises what it accepts: a name is lowered
// ("LocalHost" gives "localhost"), an IPv6 literal loses its brackets, a zero-padded port is read
// as decimal ("08080" gives 8080), and a missing port comes back as 0.
TEST(HostHeader, SplitsHostAndPortAndRefusesAnythingElse) {
    struct Good {
        const char* value;
        const char* host;
        int port;
    } good[] = {
        {"127.0.0.1", "127.0.0.1", 0},
        {"127.0.0.1:8787", "127.0.0.1", 8787},
        {"localhost:1", "localhost", 1},
        {"LocalHost:65535", "localhost", 65535},
        {"[::1]", "::1", 0},
        {"[::1]:18787", "::1", 18787},
        {"updates.example:08080", "updates.example", 8080},
        {"a-1.b2.example", "a-1.b2.example", 0},
    };
    for (const Good& g : good) {
        auto parsed = parse_host_header(g.value);
        ASSERT_TRUE(parsed) << g.value;
        EXPECT_EQ(parsed->host, g.host) << g.value;
        EXPECT_EQ(parsed->port, g.port) << g.value;
    }

    // A 64-character label is one over the label cap; the two checks at the end of the test
    // bracket it, with 63 characters accepted and 64 refused.
    const std::string long_label(64, 'a');
    // Every entry must be refused. The list covers an empty host or port, port 0 or above 65535,
    // userinfo, a path, a signed port, surrounding whitespace, an unbracketed or unclosed IPv6
    // literal, a zone index, an IPv4 literal in brackets, empty or hyphen-edged labels, an
    // underscore, a short, out-of-range or zero-padded dotted quad, and a non-ASCII byte.
    for (std::string bad : {"", ":8787", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:123456",
                            "127.0.0.1:1@evil.example", "user@127.0.0.1", "127.0.0.1:8787:1", "127.0.0.1/evil",
                            "127.0.0.1:80/x", "127.0.0.1:+80", "127.0.0.1:-1", " 127.0.0.1", "127.0.0.1 ",
                            "127.0.0.1\t", "::1", "[::1", "[::1]x", "[::1]:", "[127.0.0.1]", "[fe80::1%25eth0]", "[]",
                            "a..example", ".example", "example.", "-a.example", "a-.example", "ex_ample", "1.2.3",
                            "256.0.0.1", "127.0.0.01", "\xc3\xa9.example"}) {
        EXPECT_FALSE(parse_host_header(bad)) << '"' << bad << '"';
    }
    // substr(1) trims the 64-character label to 63, the longest allowed.
    EXPECT_TRUE(parse_host_header(long_label.substr(1) + ".example"));
    EXPECT_FALSE(parse_host_header(long_label + ".example"));
}

class HostHeaderService : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so dir_ has to be a writable buffer
        // holding the template. The folder it names is then passed to --releases.
        dir_ = (fs::temp_directory_path() / "orvik-host-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(dir_.data()));
        // A bundle with its .minisig beside it gives the feed one release to describe, so the URL
        // built from the Host header can be checked.
        std::ofstream(dir_ + "/orvik-ai-1.0.0-linux-x86_64.tar.zst") << "bundle";
        std::ofstream(dir_ + "/orvik-ai-1.0.0-linux-x86_64.tar.zst.minisig") << "sig";
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Answer {
        int status = 0;
        std::string body;
    };
    // GET /latest.json with exactly these header lines.
    static Answer latest(const ServiceProcess& service, const std::string& host_lines) {
        // A raw connection lets the test send exactly the Host lines it chooses, including none or
        // two of them; an HTTP client library would add its own Host line.
        int fd = connect_raw(service.port());
        std::string raw = exchange_raw(fd, "GET /latest.json HTTP/1.1\r\n" + host_lines + "Connection: close\r\n\r\n", 8s);
        close(fd);
        Answer a;
        // The status is the number after "HTTP/1.1 ", and atoi stops at the space that follows it.
        // A reply without that prefix, such as a connection closed early, leaves status at 0.
        if (raw.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(raw.c_str() + 9);
        if (auto end = raw.find("\r\n\r\n"); end != std::string::npos) a.body = raw.substr(end + 4);
        return a;
    }
    // An error answer is not a JSON object, so this returns an empty string and the comparison
    // fails instead of throwing.
    static std::string feed_url(const Answer& a) {
        auto json = orvik::Json::parse(a.body, nullptr, false);
        if (!json.is_object()) return "";
        return json["platforms"]["linux-x86_64"]["url"].get<std::string>();
    }

    std::string dir_;
};

TEST_F(HostHeaderService, LoopbackHostsAreServedAndEverythingElseRefused) {
    ServiceProcess service({"--releases", dir_});
    ASSERT_TRUE(service.started());
    const std::string port = std::to_string(service.port());
    struct Case {
        std::string host_lines;
        int status;
    } cases[] = {
        {"Host: 127.0.0.1:" + port + "\r\n", 200},
        {"Host: localhost\r\n", 200},
        {"Host: [::1]:" + port + "\r\n", 200},
        {"host:   127.0.0.2:" + port + "\r\n", 200},
        {"Host: 127.0.0.1:1@evil.example\r\n", 400},
        {"Host: 127.0.0.1:" + port + "/x\r\n", 400},
        {"Host: localhost:99999\r\n", 400},
        {"Host: \r\n", 400},
        {"", 400},
        {"Host: 127.0.0.1\r\nHost: evil.example\r\n", 400},
        {"Host: evil.example\r\n", 403},
        {"Host: evil.example:" + port + "\r\n", 403},
    };
    for (const Case& c : cases) {
        auto a = latest(service, c.host_lines);
        EXPECT_EQ(a.status, c.status) << c.host_lines;
        if (c.status == 200) {
            std::string host = c.host_lines.substr(c.host_lines.find(':') + 1);
            host = host.substr(host.find_first_not_of(' '));
            host = host.substr(0, host.find('\r'));
            EXPECT_EQ(feed_url(a), "http://" + host + "/releases/orvik-ai-1.0.0-linux-x86_64.tar.zst") << a.body;
        }
    }
}

// With --allow-remote a non-loopback name is served, but the syntax rules still apply: a port with
// userinfo, a path or no Host line gives 400.
TEST_F(HostHeaderService, RemoteModeTakesAnyHostButOnlyAWellFormedOne) {
    ServiceProcess service({"--releases", dir_, "--allow-remote"});
    ASSERT_TRUE(service.started());

    auto named = latest(service, "Host: updates.example:8080\r\n");
    EXPECT_EQ(named.status, 200);
    EXPECT_EQ(feed_url(named), "http://updates.example:8080/releases/orvik-ai-1.0.0-linux-x86_64.tar.zst");

    for (const char* bad : {"Host: 127.0.0.1:1@evil.example\r\n", "Host: updates.example:8080/evil\r\n", ""})
        EXPECT_EQ(latest(service, bad).status, 400) << bad;
}

}  // namespace
