#include "platform/sway/sway_summon_key.hpp"

#include <glib-unix.h>

#include <exception>

#include "base/stderr_line.hpp"
#include "platform/sway/sway_config_bindings.hpp"

namespace orvik::platform::sway {

std::string summon_command() { return "nop orvik-ai-summon"; }

Result<std::unique_ptr<SwaySummonKey>> SwaySummonKey::bind(const std::string& socket_path,
                                                            std::function<void()> pressed) {
    auto commands = SwayIpc::connect(socket_path);
    if (!commands) return commands.take_error();
    auto config = commands->request(IpcType::GetConfig);
    if (!config) return config.take_error();
    const std::string text = config->is_object() ? config->value("config", std::string()) : std::string();
    if (config_binds(text, kSummonCombo)) return error("your Sway configuration already binds Ctrl+J");

    auto events = SwayIpc::connect(socket_path);
    if (!events) return events.take_error();
    auto subscribed = events->request(IpcType::Subscribe, R"(["binding"])");
    if (!subscribed) return subscribed.take_error();
    if (!subscribed->is_object() || !subscribed->value("success", false))
        return error("Sway refused the subscription to binding events");

    auto bound = commands->request(IpcType::RunCommand, std::string("bindsym ") + kSummonCombo + " " + summon_command());
    if (!bound) return bound.take_error();
    if (Status s = command_outcome(*bound); !s) return s.take_error();
    return std::unique_ptr<SwaySummonKey>(
        new SwaySummonKey(std::move(*commands), std::move(*events), std::move(pressed)));
}

SwaySummonKey::SwaySummonKey(SwayIpc commands, SwayIpc events, std::function<void()> pressed)
    : commands_(std::move(commands)), events_(std::move(events)), pressed_(std::move(pressed)) {
    watch_ = g_unix_fd_add(events_.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &SwaySummonKey::readable, this);
}

SwaySummonKey::~SwaySummonKey() {
    if (watch_) g_source_remove(watch_);
    // The key goes back to the apps: a `nop` left behind would swallow it.
    if (auto r = commands_.request(IpcType::RunCommand, std::string("unbindsym ") + kSummonCombo); !r)
        stderr_line("Failed to give Ctrl+J back to Sway: ", r.error());
}

gboolean SwaySummonKey::readable(gint, GIOCondition condition, gpointer p) {
    auto* self = static_cast<SwaySummonKey*>(p);
    if (condition & (G_IO_HUP | G_IO_ERR)) {
        stderr_line("Sway closed the IPC connection: ", "Ctrl+J no longer summons the panel");
        self->watch_ = 0;
        return G_SOURCE_REMOVE;
    }
    // The event is on its way in whole: a short wait covers a split read.
    auto m = self->events_.read_message(100);
    if (!m) {
        stderr_line("Failed to read a Sway event: ", m.error());
        return G_SOURCE_CONTINUE;
    }
    if (m->type != kBindingEvent || !m->payload.is_object()) return G_SOURCE_CONTINUE;
    const Json& binding = m->payload.value("binding", Json::object());
    if (m->payload.value("change", std::string()) == "run" && binding.is_object() &&
        binding.value("command", std::string()) == summon_command()) {
        try {
            self->pressed_();
        } catch (const std::exception& e) {
            stderr_line("The summon key failed: ", e.what());
        }
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace orvik::platform::sway
