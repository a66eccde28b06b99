/*
 * Focuses Sway windows over IPC. activate_window parses a container id, and activate finds one by
 * app name among the visible windows; both end in focus, which sends a run_command on a fresh
 * connection and checks each entry of the reply. active_keyboard_layout reads get_inputs on a
 * connection of its own.
 */
#include "platform/sway/sway_activator.hpp"

#include <charconv>

#include "platform/sway/sway_ipc.hpp"
#include "platform/sway/sway_tree.hpp"

namespace orvik::platform::sway {
namespace {

Status failed(std::string_view name, const std::string& detail) {
    return error("Failed to activate app " + std::string(name) + ": " + detail);
}

}  // namespace

Status SwayActivator::focus(std::int64_t con_id, std::string_view name) {
    auto ipc = SwayIpc::connect(socket_);
    if (!ipc) return failed(name, ipc.error());
    // Only the numeric container id is put into the command text.
    auto reply = ipc->request(IpcType::RunCommand, "[con_id=" + std::to_string(con_id) + "] focus");
    if (!reply) return failed(name, reply.error());
    if (Status s = command_outcome(*reply); !s) return failed(name, s.error());
    return {};
}

Status SwayActivator::activate_window(std::string_view window_id, std::string_view name) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(window_id.data(), window_id.data() + window_id.size(), id);
    // Rejects text with a non-digit tail, a value out of range (ec is set) and ids of zero or
    // below, so "12x" or "-3" never reaches focus.
    if (ec != std::errc() || end != window_id.data() + window_id.size() || id <= 0)
        return failed(name, "no window " + std::string(window_id));
    return focus(id, name);
}

Status SwayActivator::activate(std::string_view name) {
    auto ipc = SwayIpc::connect(socket_);
    if (!ipc) return failed(name, ipc.error());
    auto tree = ipc->request(IpcType::GetTree);
    if (!tree) return failed(name, tree.error());
    for (const SwayWindow& w : visible_windows(*tree))
        if (w.app_name == name) return focus(w.con_id, name);
    return failed(name, "no window of it is on screen");
}

std::uint32_t active_keyboard_layout(const std::string& socket_path) {
    auto ipc = SwayIpc::connect(socket_path);
    // Every failure answers 0: no connection, a failed request, a reply that is not an array, or
    // no keyboard with an unsigned layout index.
    if (!ipc) return 0;
    auto inputs = ipc->request(IpcType::GetInputs);
    if (!inputs || !inputs->is_array()) return 0;
    for (const Json& input : *inputs) {
        if (!input.is_object() || input.value("type", std::string()) != "keyboard") continue;
        auto it = input.find("xkb_active_layout_index");
        if (it != input.end() && it->is_number_unsigned()) return it->get<std::uint32_t>();
    }
    return 0;
}

}  // namespace orvik::platform::sway
