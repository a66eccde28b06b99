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
    // The caller's own name for the transfer, so it can be stopped before its head (and id) arrives.
    std::optional<std::string> ticket;
};

class HttpFacility {
public:
    virtual ~HttpFacility() = default;
    virtual void fetch(Window& caller, HttpFetch request, Reply reply) = 0;
    // Ends the transfer `id` if it is still running; an unknown id is no error.
    virtual void abort(double id) = 0;
    // Ends the caller's transfer fetched with `ticket`, head or no head; an unknown ticket is no error.
    virtual void abort_ticket(const Window& caller, const std::string& ticket) = 0;
};

}  // namespace orvik::shell
