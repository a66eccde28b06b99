/*
 * Subscribes to Sway window events and calls `focused` for each one whose change is "focus". The
 * returned watch owns the event stream, so destroying the watch stops the callbacks.
 */
#include "platform/sway/sway_focus_watch.hpp"

namespace orvik::platform::sway {
namespace {

// The message type the handler compares against; messages of any other type are ignored.
constexpr std::uint32_t kWindowEvent = kEventFlag | 3u;

}  // namespace

Result<std::unique_ptr<SwayFocusWatch>> SwayFocusWatch::start(const std::string& socket_path,
                                                              std::function<void()> focused) {
    auto events = SwayEventStream::subscribe(socket_path, R"(["window"])",
                                             [focused = std::move(focused)](const IpcMessage& m) {
                                                 if (m.type == kWindowEvent && m.payload.is_object() &&
                                                     m.payload.value("change", std::string()) == "focus")
                                                     focused();
                                             });
    if (!events) return events.take_error();
    return std::unique_ptr<SwayFocusWatch>(new SwayFocusWatch(std::move(*events)));
}

}  // namespace orvik::platform::sway
