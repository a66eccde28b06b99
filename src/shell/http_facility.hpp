// The pages' HTTP facility: a fetch answers the response head, then the body
// reaches the calling window alone as `http.body` events. The GTK shell runs
// the transfers; the command layer only names the calls.
#pragma once

#include <optional>
#include <string>

#include "base/json.hpp"
#include "bridge/reply.hpp"
#include "shell/window.hpp"

namespace orvik::shell {

struct HttpFetch {
    std::string url;
    std::optional<std::string> method;
    std::optional<Json> headers;  // an object of text values, checked by the facility
    std::optional<std::string> body;
};

class HttpFacility {
public:
    virtual ~HttpFacility() = default;
    virtual void fetch(Window& caller, HttpFetch request, Reply reply) = 0;
    // Ends the transfer `id` if it is still running; an unknown id is no error.
    virtual void abort(double id) = 0;
};

}  // namespace orvik::shell
