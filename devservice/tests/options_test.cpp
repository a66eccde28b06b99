/*
 * Tests command-line parsing, loopback Host checks and upstream configuration as plain function
 * calls, with no service running. parse_options takes both "--flag value" and "--flag=value" and
 * returns an error it can print. make_upstream_config builds the completions URL and decides
 * whether a key from the named environment variable may go with it. upstream_model chooses the
 * model name from the configuration and the request's choice.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "loopback.hpp"
#include "upstream_config.hpp"

using namespace orvik::devservice;

TEST(Options, ReadsFlagsInBothForms) {
    auto o = parse_options({"--port=9000", "--host", "::1", "--presets", "p.json", "--upstream=http://127.0.0.1:11434/v1",
                            "--model", "llama3.2", "--api-key-env", "MY_KEY", "--test-control", "--state", "s.db",
                            "--max-connections-per-address=8"});
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->port, 9000);
    EXPECT_EQ(o->host, "::1");
    EXPECT_EQ(o->presets_file, "p.json");
    EXPECT_EQ(o->upstream_url, "http://127.0.0.1:11434/v1");
    EXPECT_EQ(o->model, "llama3.2");
    EXPECT_EQ(o->api_key_env, "MY_KEY");
    EXPECT_EQ(o->state_file, "s.db");
    EXPECT_TRUE(o->test_control);
    EXPECT_EQ(o->connections_per_address, 8);
    // With no flags at all, the per-address connection cap defaults to 64.
    EXPECT_EQ(parse_options({})->connections_per_address, 64);
}

// Out-of-range or non-numeric values, an unknown flag, a value on a bare switch, a bad variable
// name and any non-loopback --host are refused. --allow-remote lifts only the host rule.
TEST(Options, RefusesBadFlagsAndRemoteHosts) {
    std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--port", "12x"},          {"--port"},
        {"--nope"},          {"--test-control=yes"},     {"--api-key-env", "A-B"},
        {"--host", "0.0.0.0"}, {"--host", "192.168.1.4"}, {"--host", "example.com"},
        {"--max-connections-per-address", "0"}, {"--max-connections-per-address", "many"},
    };
    for (const auto& args : bad) EXPECT_FALSE(parse_options(args)) << args[0] << (args.size() > 1 ? " " + args[1] : "");
    EXPECT_TRUE(parse_options({"--host", "0.0.0.0", "--allow-remote"}));
}

TEST(Loopback, HostHeaders) {
    for (const char* ok : {"127.0.0.1:8787", "localhost:18787", "[::1]:8787", "127.1.2.3", "localhost"})
        EXPECT_TRUE(is_loopback_host_header(ok)) << ok;
    // "127.0.0.1.evil.example" is a name, not an address, and "[::2]" is not the loopback address.
    for (const char* no : {"", "evil.example:8787", "127.0.0.1.evil.example", "[::2]:80", "[::1", "10.0.0.1:8787"})
        EXPECT_FALSE(is_loopback_host_header(no)) << no;
}

// While the key variable is set, a plain-http remote URL is refused, and loopback http and remote
// https pass. Once it is unset, the same plain-http URL is accepted. A trailing slash on the base
// is dropped before "/chat/completions" is appended.
TEST(UpstreamConfig, KeepsTheKeyOffPlainRemoteHttp) {
    setenv("DEVSERVICE_TEST_KEY", "sk-test", 1);
    EXPECT_FALSE(make_upstream_config("http://models.example/v1", std::nullopt, "DEVSERVICE_TEST_KEY"));
    auto local = make_upstream_config("http://127.0.0.1:11434/v1/", std::nullopt, "DEVSERVICE_TEST_KEY");
    ASSERT_TRUE(local) << local.error();
    EXPECT_EQ(local->completions_url, "http://127.0.0.1:11434/v1/chat/completions");
    EXPECT_EQ(local->api_key, "sk-test");
    EXPECT_TRUE(make_upstream_config("https://models.example/v1", std::nullopt, "DEVSERVICE_TEST_KEY"));
    unsetenv("DEVSERVICE_TEST_KEY");
    EXPECT_TRUE(make_upstream_config("http://models.example/v1", std::nullopt, "DEVSERVICE_TEST_KEY"));

    for (const char* bad : {"ftp://h/v1", "not a url", "https://user:pw@h/v1", "https://h/v1?x=1"})
        EXPECT_FALSE(make_upstream_config(bad, std::nullopt, "DEVSERVICE_TEST_KEY")) << bad;
}

// With no model configured, the requested name passes through and "auto" yields nothing. A
// configured model replaces whatever name was requested.
TEST(UpstreamConfig, ModelChoice) {
    UpstreamConfig c;
    EXPECT_EQ(*upstream_model(c, "gpt-4o-mini"), "gpt-4o-mini");
    EXPECT_FALSE(upstream_model(c, "auto"));
    c.model = "llama3.2";
    EXPECT_EQ(*upstream_model(c, "gpt-4o-mini"), "llama3.2");
}
