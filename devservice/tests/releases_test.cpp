// The update feed served from a releases folder: the newest signed bundle, offered only
// to an older client on the first address and always described on the second.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "service_process.hpp"

namespace {
namespace fs = std::filesystem;
using devservice_test::ServiceProcess;

// Versions compare by number, so 1.10.0 beats 1.2.0. The 9.0.0 bundle has no .minisig beside it
// and is never offered.
TEST(Releases, OffersTheNewestSignedBundle) {
    std::string dir = (fs::temp_directory_path() / "orvik-releases-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the template in place, so the string must be writable.
    ASSERT_TRUE(mkdtemp(dir.data()));
    auto put = [&](const std::string& name, const std::string& bytes) { std::ofstream(dir + "/" + name) << bytes; };
    put("orvik-ai-1.2.0-linux-x86_64.tar.zst", "one-two");
    put("orvik-ai-1.2.0-linux-x86_64.tar.zst.minisig", "sig 1.2.0");
    put("orvik-ai-1.10.0-linux-x86_64.tar.zst", "one-ten");
    put("orvik-ai-1.10.0-linux-x86_64.tar.zst.minisig", "sig 1.10.0");
    put("orvik-ai-9.0.0-linux-x86_64.tar.zst", "unsigned, never offered");

    ServiceProcess service({"--releases", dir});
    ASSERT_TRUE(service.started());
    auto client = service.client();

    auto offered = client->Get("/api/update?target=linux&arch=x86_64&current_version=1.2.0");
    ASSERT_TRUE(offered);
    ASSERT_EQ(offered->status, 200);
    auto release = orvik::Json::parse(offered->body);
    EXPECT_EQ(release["version"], "1.10.0");
    auto platform = release["platforms"]["linux-x86_64"];
    EXPECT_EQ(platform["signature"], "sig 1.10.0");
    std::string url = platform["url"];
    // The feed gives an absolute URL; cutting off the service's base URL leaves a path the same
    // client can fetch.
    auto bundle = client->Get(url.substr(service.base_url().size()));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->body, "one-ten");

    // A client already on the newest version, or on a later one, gets 204 and no offer.
    for (const char* running : {"1.10.0", "2.0.0"}) {
        auto none = client->Get(std::string("/api/update?target=linux&arch=x86_64&current_version=") + running);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->status, 204) << running;
    }
    // /latest.json describes the newest signed release without being told what the caller runs.
    auto latest = client->Get("/latest.json");
    ASSERT_TRUE(latest);
    EXPECT_EQ(orvik::Json::parse(latest->body)["version"], "1.10.0");
    // A percent-encoded "../" in a bundle name must not reach outside the releases folder, and the
    // answer is 404.
    auto outside = client->Get("/releases/..%2Fetc%2Fpasswd");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->status, 404);
    fs::remove_all(dir);
}

}  // namespace
