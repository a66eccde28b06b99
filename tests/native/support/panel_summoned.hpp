// The panel shown over "OrvikAI" (pid 1), summoned from an application's
// window 99 (pid 42); Finder (pid 7, window 70) stands beside it. The
// fixture of the insert and type-instead tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "panel/panel.hpp"
#include "panel/shell_panel_window.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_desktop.hpp"

namespace orvik::testing {

class PanelSummoned : public ::testing::Test {
protected:
    void summoned_from(const std::string& app_name) {
        sim.add_app(1, "OrvikAI");
        sim.add_app(42, app_name);
        sim.add_app(7, "Finder");
        sim.add_window(42, {0, 0, 800, 600}, 99, app_name);
        sim.add_window(7, {0, 0, 800, 600}, 70, "Finder");
        sim.bring_to_front(1);
        sim.clipboard = "user clip";
        main.visible = true;
        summoned(app_name);
    }

    // A summon from `app_name`'s window 99, with the panel shown.
    void summoned(const std::string& app_name) {
        state.visible = true;
        state.insert_allowed = true;
        state.previous_app = app_name;
        state.last_capture = platform::CaptureResult{};
        state.last_capture->app_name = app_name;
        state.last_capture->window_id = "99";
    }

    Journal journal;
    SimDesktop sim{journal};
    FakeApp app{journal};
    FakeWindow& main = app.add_window("main");
    platform::Desktop desktop = sim.desktop();
    ShellPanelWindow window{app};
    Panel panel{desktop, window};
    AppState& state = panel.state();
};

}  // namespace orvik::testing
