/*
 * Builds the service in a fixed order and wires its routes. create checks presets, upstream
 * settings and the session store while filling the shared ServiceContext, then install_routes sets
 * connection limits, logging and every route group on the server. bind must run before run, which
 * serves until stop. stop flags the context and wakes responses held by test control before
 * stopping the server.
 */
#include "service.hpp"

#include "base/stderr_line.hpp"
#include "routes.hpp"

namespace orvik::devservice {

namespace {
// 32 × 1024 × 1024 = 33,554,432 bytes; install_routes gives it to the server as the payload limit.
constexpr size_t kMaxBody = 32 * 1024 * 1024;  // a generate body carries a screenshot
}  // namespace

// With an upstream the text reads as the display URL, then "model NAME" or "model chosen in the
// app" when no model was given, then whether an API key came from the named environment variable.
std::string ServiceContext::upstream_summary() const {
    if (!upstream) return "none configured (start the service with --upstream URL --model NAME)";
    std::string s = upstream->display_url + ", model " + upstream->model.value_or("chosen in the app");
    s += upstream->api_key ? ", with the API key from " + upstream->api_key_env : ", without an API key";
    return s;
}

Result<std::unique_ptr<Service>> Service::create(const Options& options) {
    // Plain new, since make_unique cannot reach the private constructor.
    std::unique_ptr<Service> s(new Service());
    ServiceContext& ctx = s->ctx_;
    ctx.options = options;
    ctx.presets = PresetsSource(options.presets_file);
    // The loaded presets are only checked here; a failure ends creation before any socket exists.
    if (auto presets = ctx.presets.load(); !presets) return presets.take_error();
    if (options.upstream_url) {
        auto upstream = make_upstream_config(*options.upstream_url, options.model, options.api_key_env);
        if (!upstream) return upstream.take_error();
        ctx.upstream = std::move(*upstream);
    }
    ctx.generations = std::make_unique<GenerationSlots>(static_cast<std::size_t>(options.max_generations));
    // The lifetime is whole days; for example, a session_days of 7 gives 168 hours.
    auto sessions = SessionStore::open(options.state_file, std::chrono::hours(24) * options.session_days);
    if (!sessions) return sessions.take_error();
    ctx.sessions = std::move(*sessions);
    if (options.test_control) ctx.control = std::make_unique<TestControl>();
    s->install_routes();
    return s;
}

void Service::install_routes() {
    ConnectionLimits limits;
    limits.per_address = ctx_.options.connections_per_address;
    limits.workers = kServiceWorkers;
    server_.set_connection_limits(limits);
    server_.set_payload_max_length(kMaxBody);
    server_.set_tcp_nodelay(true);  // streamed chunks are small; Nagle would hold them back
    if (!ctx_.options.quiet) {
        // Path only: the query carries login keys.
        server_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            stderr_line("orvik-devservice: ", req.method + " " + req.path + " " + std::to_string(res.status));
        });
    }
    if (ctx_.control) add_test_control_routes(server_, ctx_);
    add_sign_in_routes(server_, ctx_);
    add_account_routes(server_, ctx_);
    add_generate_route(server_, ctx_);
    add_page_routes(server_, ctx_);
    if (ctx_.options.releases_dir) add_release_routes(server_, ctx_);
    add_fallback_routes(server_, ctx_);
}

Result<int> Service::bind() {
    const std::string& host = ctx_.options.host;
    int port = ctx_.options.port;
    // Port 0 lets the system choose; bind_to_any_port returns the chosen port, or a negative value
    // when none could be bound.
    if (port == 0) {
        port = server_.bind_to_any_port(host);
        if (port < 0) return error("Cannot listen on " + host + ": no free port");
    } else if (!server_.bind_to_port(host, port)) {
        return error("Cannot listen on " + host + ":" + std::to_string(port) + " (is it in use?)");
    }
    return port;
}

bool Service::run() { return server_.listen_after_bind(); }

void Service::stop() {
    // The flag is set and held scripted responses are woken, so their wait_for_gate and sleep_for
    // calls return false, before the server itself is stopped.
    ctx_.stopping = true;
    if (ctx_.control) ctx_.control->shut_down();
    server_.stop();
}

}  // namespace orvik::devservice
