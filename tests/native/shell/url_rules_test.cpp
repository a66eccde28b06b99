/*
 * Table-driven checks of small URL and HTTP gatekeeping functions: which links may be handed to an
 * opener, which mailto fields survive, which request origins are allowed, what counts as a
 * loopback host, and which header names and values are refused. Each case prints its input when it
 * fails.
 */
#include <gtest/gtest.h>

#include "shell/http_origin.hpp"
#include "shell/http_request_rules.hpp"
#include "shell/http_stream.hpp"
#include "shell/url_policy.hpp"

namespace {

TEST(UrlOpener, OpensOnlyWebAndMailAddresses) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://orvik.ai/dashboard/billing", true},
        {"HTTP://localhost:8787/", true},
        {"mailto:support@orvik.ai", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"orvik://app/index.html", false},
        {"-oProxyCommand=evil", false},
        {"https://", false},
        {"https://a.b/\nX-Injected: 1", false},
        {"", false},
    };
    // Scheme matching ignores case; any scheme other than http, https or mailto is refused, and so
    // is a link with no host, one containing a line break, or text starting with a dash.
    for (const Case& c : cases) EXPECT_EQ(orvik::shell::openable_url(c.url), c.ok) << c.url;
}

TEST(UrlOpener, MailAddressesKeepOnlyTheFieldsAUserSees) {
    const std::pair<const char*, const char*> cases[] = {
        {"mailto:a@b.org?subject=Hi&attach=/home/u/.ssh/id_rsa&body=x", "mailto:a@b.org?subject=Hi&body=x"},
        {"MAILTO:a@b.org?Attachment=%2Fetc%2Fpasswd", "MAILTO:a@b.org"},
        {"mailto:a@b.org?att%61ch=~/.gnupg&cc=c@d.org&BCC=e@f.org", "mailto:a@b.org?cc=c@d.org&BCC=e@f.org"},
        {"mailto:a@b.org?to=other@x.org&body=a%26b", "mailto:a@b.org?body=a%26b"},
        {"mailto:a@b.org", "mailto:a@b.org"},
        {"https://a.b/?attach=x", "https://a.b/?attach=x"},
    };
    // Only subject, body, cc and bcc survive, in any letter case; attachment fields, a
    // percent-encoded attach name and a to field are dropped, kept fields keep their order and
    // encoding, and non-mailto URLs come back unchanged.
    for (const auto& [url, safe] : cases) EXPECT_EQ(orvik::shell::with_safe_mailto_fields(url), safe) << url;
}

TEST(HttpOrigins, OnlyConfiguredOriginsAndHttpsExceptLoopback) {
    // Two allowed origins: one remote HTTPS host and one plain-HTTP loopback port.
    orvik::shell::OriginPolicy policy({"https://service.orvik.ai", "http://127.0.0.1:18788"});
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://service.orvik.ai/api/me", true},
        {"https://SERVICE.orvik.ai:443/api/generate", true},
        {"http://127.0.0.1:18788/event", true},
        {"http://service.orvik.ai/api/me", false},               // plain HTTP to a remote host
        {"https://service.orvik.ai.evil.com/api/me", false},     // another host
        {"https://service.orvik.ai@evil.com/api/me", false},     // credentials trick
        {"https://service.orvik.ai:8443/api/me", false},         // another port
        {"http://127.0.0.1:18789/", false},                      // loopback, but not configured
        {"ftp://service.orvik.ai/", false},
        {"https://service.orvik.ai /x", false},
    };
    // check returns an empty string when the URL is allowed and a reason otherwise, which the
    // failure message prints; host case is ignored, and 443 matches the default HTTPS port while
    // other ports do not.
    for (const Case& c : cases) EXPECT_EQ(policy.check(c.url).empty(), c.ok) << c.url << ": " << policy.check(c.url);
}

TEST(HttpOrigins, LoopbackIsLocalhostAnAddressIn127OrIpv6One) {
    struct Case {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},         {"LocalHost", true},      {"127.0.0.1", true},
        {"127.255.1.2", true},       {"[::1]", true},          {"127.evil.example", false},
        {"127.0.0.1.evil", false},   {"127.0.0.256", false},   {"127.1", false},
        {"127.0.0.01x", false},      {"128.0.0.1", false},     {"localhost.evil", false},
        {"[::2]", false},            {"0127.0.0.1", false},    {"", false},
    };
    // Only dotted quads with four parts, each made of digits from 0 to 255 and starting with 127,
    // count as loopback; short forms like 127.1, a leading-zero first part and trailing text are
    // refused, and the only IPv6 form accepted is the bracketed ::1.
    for (const Case& c : cases) EXPECT_EQ(orvik::shell::is_loopback_host(c.host), c.loopback) << c.host;

    // A configured plain-HTTP origin whose name only starts like a loopback address stays unreachable.
    orvik::shell::OriginPolicy policy({"http://127.evil.example:18787"});
    // Being configured is not enough for plain HTTP: the host must itself be loopback, so check
    // returns a reason here.
    EXPECT_NE(policy.check("http://127.evil.example:18787/api/me"), "");
}

TEST(HttpHeaders, RefusesHeadersThatCouldSplitARequest) {
    // Values may not contain CR or LF, and names may not be empty or contain a space or a colon.
    EXPECT_TRUE(orvik::shell::valid_header("AuthCookies", "a=1; b=2"));
    EXPECT_FALSE(orvik::shell::valid_header("X-A", "v\r\nHost: evil"));
    EXPECT_FALSE(orvik::shell::valid_header("X A", "v"));
    EXPECT_FALSE(orvik::shell::valid_header("", "v"));
    EXPECT_FALSE(orvik::shell::valid_header("X:Y", "v"));
}

TEST(HttpHeaders, NamesThatFrameOrRouteTheRequestAreForbidden) {
    // Matching ignores case; proxy-x and Sec-Fetch-Site show that every name under the proxy- and
    // sec- prefixes is forbidden.
    for (const char* name : {"Host", "content-length", "Transfer-Encoding", "CONNECTION", "Keep-Alive", "TE",
                             "Trailer", "Upgrade", "Expect", "Proxy-Authorization", "proxy-x", "Sec-Fetch-Site",
                             "Cookie", "Origin"})
        EXPECT_TRUE(orvik::shell::is_forbidden_request_header(name)) << name;
    // Hostname, Tex and Security show that a forbidden name or prefix has to match in full; merely
    // starting with the same letters is not enough.
    for (const char* name : {"AuthCookies", "Content-Type", "x-orvik-version", "Accept", "Authorization", "Hostname",
                             "Tex", "Security"})
        EXPECT_FALSE(orvik::shell::is_forbidden_request_header(name)) << name;
}

}  // namespace
