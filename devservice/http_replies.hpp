// Building the service's answers on cpp-httplib.
#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "scripted_response.hpp"
#include "service_context.hpp"

namespace orvik::devservice {

// Errors use the shape the app reads: {"message", "type"}.
void reply_error(httplib::Response& res, int status, const std::string& message, const std::string& type);
void reply_json(httplib::Response& res, int status, const Json& body);
void reply_page(httplib::Response& res, int status, const std::string& html);

// The account signed in with the request's AuthCookies header, if any.
std::optional<Json> signed_in_account(ServiceContext& ctx, const httplib::Request& req);

// Requests must carry one well-formed Host header (else 400) naming a loopback host
// unless --allow-remote (else 403); false after answering.
bool check_host(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res);

// The service routes' common front: the Host check, then in the scripted mode
// recording, the "down" switch and scripted responses, then `handler`.
httplib::Server::Handler service_route(ServiceContext& ctx, httplib::Server::Handler handler);

// Plays a scripted response (scripted mode).
void play_scripted(ServiceContext& ctx, const ScriptedResponse& scripted, const httplib::Request& req,
                   httplib::Response& res);

// Closes the request's connection without an answer.
void drop_request(const httplib::Request& req, httplib::Response& res);

// The JSON record of a request that GET /__test/requests answers.
Json request_record(const httplib::Request& req);

// Chunked bodies must reach the client as they are written: the library would
// compress them for a client that accepts gzip and hold them back meanwhile.
void disable_compression(const httplib::Request& req);

}  // namespace orvik::devservice
