/*
 * Binds the summon key at run time and reports its presses. bind opens a command connection and
 * refuses if the user's configuration already binds the combo. It then subscribes to binding
 * events and only after that issues a bindsym to a `nop` carrying the marker. The resulting object
 * owns both connections, and its destructor stops the events before unbinding the key.
 */
#include "platform/sway/sway_summon_key.hpp"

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
    // A reply that is not an object, or has no `config` text, is checked as an empty
    // configuration.
    const std::string text = config->is_object() ? config->value("config", std::string()) : std::string();
    if (config_binds(text, kSummonCombo)) return error("your Sway configuration already binds Ctrl+J");

    // The event stream is open before the bindsym, so it is already listening when the binding
    // takes effect.
    auto events = SwayEventStream::subscribe(
        socket_path, R"(["binding"])",
        [pressed = std::move(pressed)](const IpcMessage& m) {
            if (m.type != kBindingEvent || !m.payload.is_object()) return;
            const Json& binding = m.payload.value("binding", Json::object());
            // Only a `run` change whose command is exactly the marker counts; presses of the
            // user's own bindings arrive here too and are ignored.
            if (m.payload.value("change", std::string()) == "run" && binding.is_object() &&
                binding.value("command", std::string()) == summon_command())
                pressed();
        },
        [](const std::string& why) { stderr_line(why, ": Ctrl+J no longer summons the panel"); });
    if (!events) return events.take_error();

    auto bound = commands->request(IpcType::RunCommand, std::string("bindsym ") + kSummonCombo + " " + summon_command());
    if (!bound) return bound.take_error();
    // A delivered reply is not enough: Sway can answer and still reject the command, so the reply
    // itself is checked.
    if (Status s = command_outcome(*bound); !s) return s.take_error();
    return std::unique_ptr<SwaySummonKey>(new SwaySummonKey(std::move(*commands), std::move(*events)));
}

SwaySummonKey::~SwaySummonKey() {
    // The stream goes first, so no press handler runs while the key is being given back.
    events_.reset();
    // The key goes back to the apps: a `nop` left behind would swallow it.
    if (auto r = commands_.request(IpcType::RunCommand, std::string("unbindsym ") + kSummonCombo); !r)
        stderr_line("Failed to give Ctrl+J back to Sway: ", r.error());
}

}  // namespace orvik::platform::sway
