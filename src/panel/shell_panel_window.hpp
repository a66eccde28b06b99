// The Panel's window port over the window shell: the `main` window, the
// event broadcast and the `welcome` window's visibility.
#pragma once

#include "panel/panel_window.hpp"
#include "shell/app_handle.hpp"

namespace orvik {

class ShellPanelWindow final : public PanelWindow {
public:
    explicit ShellPanelWindow(shell::AppHandle& app) : app_(app) {}

    bool available() override;
    Status show() override;
    Status hide() override;
    Status center() override;
    Status focus() override;
    bool place(const platform::Rect& anchor) override;
    Status emit(std::string_view event, const Json& payload) override;
    bool onboarding_on_screen() override;

private:
    Result<shell::Window*> main();
    shell::AppHandle& app_;
};

}  // namespace orvik
