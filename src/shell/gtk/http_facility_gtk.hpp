// The pages' HTTP facility: `http.fetch` answers the response head, then the
// body reaches the calling window alone as `http.body` events.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "shell/http_origin.hpp"
#include "shell/http_stream.hpp"

namespace orvik::gtk {

class GtkShell;

class HttpFacilityGtk {
public:
    HttpFacilityGtk(GtkShell& shell, const std::vector<std::string>& allowed_base_urls);
    // Cancels the transfers still running (at quit) and waits briefly for them to end.
    ~HttpFacilityGtk();
    void add_commands(CommandTable& table);

private:
    void fetch(CommandContext& ctx, std::string url, std::optional<std::string> method, std::optional<JsonObject> headers,
               std::optional<std::string> body, Reply reply);

    GtkShell& shell_;
    shell::OriginPolicy policy_;
    double next_id_ = 1;
    std::map<double, std::shared_ptr<shell::HttpStream>> streams_;
};

}  // namespace orvik::gtk
