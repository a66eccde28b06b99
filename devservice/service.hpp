// The development service: its state, its routes and its listening socket.
#pragma once

#include <httplib.h>

#include <memory>

#include "base/result.hpp"
#include "guarded_server.hpp"
#include "options.hpp"
#include "service_context.hpp"

namespace orvik::devservice {

class Service {
public:
    // Checks the presets, the upstream settings and the session store before anything listens.
    static Result<std::unique_ptr<Service>> create(const Options& options);

    // Binds the configured address; answers the port (useful with --port 0).
    Result<int> bind();
    // Serves until stop(); false when the socket failed.
    bool run();
    // Safe from any thread: ends held and streaming responses, then the server.
    void stop();

    const ServiceContext& context() const { return ctx_; }

private:
    Service() = default;
    void install_routes();

    ServiceContext ctx_;
    GuardedServer server_;
};

}  // namespace orvik::devservice
