// What the route handlers share.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "generation_slots.hpp"
#include "login_keys.hpp"
#include "options.hpp"
#include "presets_source.hpp"
#include "session_store.hpp"
#include "test_control.hpp"
#include "upstream_config.hpp"

namespace orvik::devservice {

// Service owns one instance and hands it to every route group; Service::create fills the pointers
// and the optional upstream.
struct ServiceContext {
    Options options;
    std::unique_ptr<SessionStore> sessions;
    LoginKeys login_keys;
    PresetsSource presets;
    std::optional<UpstreamConfig> upstream;
    std::unique_ptr<GenerationSlots> generations;
    std::unique_ptr<TestControl> control;  // only with --test-control
    // Atomic because Service::stop may set it from any thread.
    std::atomic<bool> stopping{false};

    std::string upstream_summary() const;
};

}  // namespace orvik::devservice
