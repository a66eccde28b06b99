// The frontmost app and the on-screen windows on Sway, read from the layout
// tree over IPC at each question (a round trip of well under a millisecond).
// Window ids are Sway's container ids, as decimal text.
#pragma once

#include <string>

#include "platform/geometry.hpp"
#include "platform/window_list.hpp"
#include "platform/workspace.hpp"

namespace orvik::platform::sway {

class SwayWorkspace final : public Workspace {
public:
    explicit SwayWorkspace(std::string socket_path) : socket_(std::move(socket_path)) {}
    std::optional<FrontmostApp> frontmost_application() override;
    bool runs_terminal(std::int32_t pid) override;
    // Where `pid`'s window surface starts on the layout: its focused window,
    // else its first on screen.
    std::optional<Point> surface_origin(std::int32_t pid);
    // The surface of the window with that container id, when it is on screen.
    std::optional<Rect> window_surface(std::int64_t con_id);

private:
    std::string socket_;
};

class SwayWindowList final : public WindowList {
public:
    explicit SwayWindowList(std::string socket_path) : socket_(std::move(socket_path)) {}
    std::vector<WindowEntry> on_screen_windows() override;

private:
    std::string socket_;
};

}  // namespace orvik::platform::sway
