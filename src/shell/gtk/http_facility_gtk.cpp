/*
 * Serves the pages' HTTP requests. fetch checks the URL against the origin policy, the in-flight
 * cap, the method and the headers, then takes an id, reserves an optional per-window ticket and
 * starts an HttpStream. The stream's callbacks run on a worker and only post closures to the main
 * loop, which owns the reply and both maps. The first reply carries status and headers; body
 * chunks and the final done or error go to the caller's window as "http.body" events. The end
 * closure erases the stream and its ticket, and the destructor aborts everything and waits up to
 * three seconds.
 */
#include "shell/gtk/http_facility_gtk.hpp"

#include <glib.h>

#include "base/base64.hpp"
#include "base/stderr_line.hpp"

#include "shell/gtk/glib_guard.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/http_request_rules.hpp"

namespace orvik::gtk {
namespace {

// Runs `fn` on the main loop.
void post(std::function<void()> fn) {
    // The function lives on the heap until the idle source runs once; the destroy notify then
    // deletes it.
    auto* job = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            guarded("an HTTP transfer callback", *static_cast<std::function<void()>*>(p));
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace

HttpFacilityGtk::HttpFacilityGtk(GtkShell& shell, const std::vector<std::string>& allowed_base_urls)
    : shell_(shell), policy_(allowed_base_urls) {}

HttpFacilityGtk::~HttpFacilityGtk() {
    for (auto& [id, stream] : streams_) stream->abort();
    if (!shell::HttpStream::wait_for_all(std::chrono::seconds(3)))
        stderr_line("HTTP transfers still running at quit: ", std::to_string(streams_.size()));
}

void HttpFacilityGtk::abort(double id) {
    // An unknown id is ignored, for example one whose stream has already ended and been erased.
    if (auto it = streams_.find(id); it != streams_.end()) it->second->abort();
}

void HttpFacilityGtk::abort_ticket(const shell::Window& caller, const std::string& ticket) {
    // Tickets are keyed by window label as well as name, so two windows may use the same name.
    if (auto it = tickets_.find({caller.label(), ticket}); it != tickets_.end()) abort(it->second);
}

void HttpFacilityGtk::fetch(shell::Window& caller, shell::HttpFetch request, Reply reply) {
    shell::HttpRequest req;
    req.url = std::move(request.url);
    if (std::string why = policy_.check(req.url); !why.empty()) return reply(Error{why});
    if (streams_.size() >= shell::kMaxRequestsInFlight)
        return reply(Error{"too many HTTP requests in flight (at most " +
                           std::to_string(shell::kMaxRequestsInFlight) + ")"});
    req.max_body_bytes = shell::kMaxResponseBytes;
    if (request.method) req.method = *request.method;
    static const char* kMethods[] = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"};
    if (std::find(std::begin(kMethods), std::end(kMethods), req.method) == std::end(kMethods))
        return reply(Error{"unsupported HTTP method " + req.method});
    if (request.headers) {
        for (auto it = request.headers->begin(); it != request.headers->end(); ++it) {
            if (!it.value().is_string() || !shell::valid_header(it.key(), it.value().get<std::string>()))
                return reply(Error{"invalid HTTP header " + it.key()});
            if (shell::is_forbidden_request_header(it.key()))
                return reply(Error{"the HTTP header " + it.key() + " cannot be set by the page"});
            req.headers.emplace_back(it.key(), it.value().get<std::string>());
        }
    }
    req.body = std::move(request.body);

    // Ids start at 1. A rejected ticket below still uses one up, so ids can skip.
    const double id = next_id_++;
    const std::string label = caller.label();
    std::optional<Ticket> ticket;
    if (request.ticket) {
        ticket = Ticket{label, *request.ticket};
        if (tickets_.contains(*ticket)) return reply(Error{"the HTTP ticket " + *request.ticket + " is in use"});
        tickets_[*ticket] = id;
    }
    // The reply and the stream's state live on the main loop; the worker only posts.
    auto pending = std::make_shared<Reply>(std::move(reply));
    GtkShell* shell = &shell_;
    auto* streams = &streams_;
    auto* tickets = &tickets_;
    // The window is looked up by label on each delivery, so events for a window that is gone are
    // dropped.
    auto deliver = [shell, label](Json payload) {
        if (shell::Window* w = shell->window(label)) shell->emit_to(*w, "http.body", payload);
    };
    shell::HttpCallbacks cb;
    cb.on_head = [pending, id](shell::HttpHead head) {
        post([pending, id, head = std::move(head)] {
            Json headers = Json::object();
            for (const auto& [n, v] : head.headers) {
                // Repeated names are joined: two Set-Cookie values "a" and "b" become "a, b".
                if (headers.contains(n))
                    headers[n] = headers[n].get<std::string>() + ", " + v;
                else
                    headers[n] = v;
            }
            Json out = Json::object();
            out["id"] = id;
            out["status"] = head.status;
            out["headers"] = std::move(headers);
            (*pending)(std::move(out));
            *pending = nullptr;
        });
    };
    cb.on_chunk = [deliver, id](std::string bytes) {
        post([deliver, id, data = base64_encode(bytes)] {
            Json p = Json::object();
            p["id"] = id;
            p["chunk"] = data;
            deliver(std::move(p));
        });
    };
    cb.on_end = [pending, deliver, id, streams, tickets, ticket](Status end) {
        post([pending, deliver, id, streams, tickets, ticket, end] {
            // Erasing first frees the ticket name for a new fetch, even if the reply below fails.
            streams->erase(id);
            if (ticket) tickets->erase(*ticket);
            if (*pending) {
                (*pending)(end ? Result<Json>(Error{"no response"}) : Result<Json>(end.take_error()));
                return;
            }
            Json p = Json::object();
            p["id"] = id;
            if (end)
                p["done"] = true;
            else
                p["error"] = end.error();
            deliver(std::move(p));
        });
    };
    streams_[id] = shell::HttpStream::start(std::move(req), std::move(cb));
}

}  // namespace orvik::gtk
