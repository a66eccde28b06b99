// The update feed from a folder of signed release bundles: the newest one whose
// signature lies beside it is offered, to a client running an older version.
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "base/json.hpp"
#include "http_replies.hpp"
#include "routes.hpp"
#include "update/version_order.hpp"

namespace orvik::devservice {
namespace {
namespace fs = std::filesystem;

// One bundle in the releases folder: the version taken from its file name, and the file name
// itself.
struct Bundle {
    std::string version;
    std::string file;  // name inside the folder
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<Bundle> newest_bundle(const fs::path& dir) {
    static const std::regex name(R"(orvik-ai-(.+)-linux-x86_64\.tar\.zst)");
    std::optional<Bundle> best;
    std::optional<update::Version> best_version;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string file = entry.path().filename().string();
        std::smatch m;
        if (!std::regex_match(file, m, name) || !fs::exists(entry.path().string() + ".minisig")) continue;
        auto v = update::parse_version(m[1].str());
        if (!v) continue;
        if (!best_version || update::compare_versions(*v, *best_version) > 0) {
            best_version = *v;
            best = Bundle{m[1].str(), file};
        }
    }
    return best;
}

}  // namespace

void add_release_routes(httplib::Server& server, ServiceContext& ctx) {
    const fs::path dir = *ctx.options.releases_dir;
    // Builds the update description for both feed routes. With only_if_newer set, the answer is
    // 204 unless the bundle is newer than the client's current_version parameter.
    auto describe = [dir](const httplib::Request& req, httplib::Response& res, bool only_if_newer) {
        auto bundle = newest_bundle(dir);
        if (!bundle) {
            res.status = 204;
            return;
        }
        if (only_if_newer) {
            auto newer = update::is_newer(bundle->version, req.get_param_value("current_version"));
            // A comparison that cannot be made counts as not newer.
            if (!newer || !*newer) {
                res.status = 204;
                return;
            }
        }
        // The download URL is built from the Host header, so it points back at the address the
        // client used.
        std::string origin = "http://" + req.get_header_value("Host");
        Json body{{"version", bundle->version},
                  {"notes", "Release " + bundle->version},
                  {"platforms",
                   {{"linux-x86_64",
                     {{"url", origin + "/releases/" + bundle->file},
                      {"signature", read_all(dir / (bundle->file + ".minisig"))}}}}}};
        res.set_content(body.dump(), "application/json");
    };
    // Like every service route: loopback hosts only, recorded and scriptable in the test mode.
    server.Get("/api/update", service_route(ctx, [describe](const httplib::Request& req, httplib::Response& res) {
                   describe(req, res, true);
               }));
    server.Get("/latest.json", service_route(ctx, [describe](const httplib::Request& req, httplib::Response& res) {
                   describe(req, res, false);
               }));
    // The pattern allows only letters, digits and ._+-, so the name has no slash; names containing
    // ".." are refused below as well.
    server.Get(R"(/releases/([A-Za-z0-9._+-]+))", service_route(ctx, [dir](const httplib::Request& req,
                                                                          httplib::Response& res) {
        std::string file = req.matches[1].str();
        fs::path path = dir / file;
        if (file.find("..") != std::string::npos || !fs::is_regular_file(path)) {
            res.status = 404;
            return;
        }
        res.set_content(read_all(path), "application/octet-stream");
    }));
}

}  // namespace orvik::devservice
