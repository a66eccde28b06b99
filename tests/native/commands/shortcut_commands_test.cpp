/*
 * Tests preset shortcuts. shortcut.set_preset stores a preset under "presets" beside the summon
 * shortcut in shortcuts.json. It takes a grab named "preset:<id>", emits preset_shortcuts_changed,
 * and answers the full preset list. Keys are refused when the summon shortcut, another preset or
 * another application already holds them, or when they lack a modifier. register_preset_shortcuts
 * takes the stored grabs at start and logs the ones it skips. A press emits run_preset with the
 * preset's id and mode.
 */
#include <gtest/gtest.h>

#include "bridge/command_table.hpp"
#include "commands/command_registry.hpp"
#include "commands/shortcut_commands.hpp"
#include "panel/shell_panel_window.hpp"
#include "shell/command_context.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_desktop.hpp"

namespace orvik {
namespace {

class PresetShortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        // All commands run as if from "settings". The other windows give events and visibility
        // somewhere to go.
        for (auto l : {"main", "welcome", "settings"}) app.add_window(l);
        add_window_commands(table);
        add_panel_commands(table, panel);
        // A stored summon shortcut of Ctrl+J is the first thing a preset can clash with.
        app.fake_store("shortcuts.json").values = Json{{"summon", "Ctrl+J"}};
    }

    Result<Json> run(std::string_view name, Json args = Json::object()) {
        CommandContext ctx{app.at("settings"), app};
        std::optional<Result<Json>> out;
        table.dispatch(name, args, ctx, [&](Result<Json> r) { out.emplace(std::move(r)); });
        EXPECT_TRUE(out.has_value());
        return std::move(*out);
    }
    Result<Json> set(const std::string& id, const std::string& name, Json shortcut, std::string mode = "insert") {
        return run("shortcut.set_preset", Json{{"id", id}, {"name", name}, {"shortcut", shortcut}, {"mode", mode}});
    }
    Json stored() { return app.fake_store("shortcuts.json").values; }

    testing::FakeApp app;
    testing::SimDesktop sim;
    platform::Desktop desktop = sim.desktop();
    ShellPanelWindow window{app};
    Panel panel{desktop, window};
    CommandTable table;
};

TEST_F(PresetShortcuts, AreTakenKeptBesideTheSummonShortcutAndGivenBack) {
    auto r = set("7", "Translate", "Ctrl+Alt+1");
    ASSERT_TRUE(r) << r.error();
    const Json entry{{"id", "7"}, {"name", "Translate"}, {"shortcut", "Ctrl+Alt+1"}, {"mode", "insert"}};
    // The answer is the whole preset list as an array. Each entry carries its id, which the store
    // keeps as the key instead.
    EXPECT_EQ(*r, Json::array({entry}));
    EXPECT_EQ(stored(), (Json{{"summon", "Ctrl+J"},
                              {"presets", {{"7", {{"name", "Translate"}, {"shortcut", "Ctrl+Alt+1"}, {"mode", "insert"}}}}}}));
    ASSERT_EQ(app.extra_grabs.count("preset:7"), 1u);
    // "Ctrl+Alt+1" is held as a modifier bit mask plus the key "1".
    EXPECT_EQ(app.extra_grabs.at("preset:7").keys, (shell::Shortcut{shell::kControl | shell::kAlt, "1"}));
    ASSERT_FALSE(app.events.empty());
    EXPECT_EQ(app.events.back().name, "preset_shortcuts_changed");
    EXPECT_EQ(run("shortcut.presets").value(), Json::array({entry}));

    // Another mode takes a new grab whose press runs the preset that way.
    ASSERT_TRUE(set("7", "Translate", "Ctrl+Alt+2", "quick-question"));
    EXPECT_EQ(app.extra_grabs.at("preset:7").keys.key, "2");
    EXPECT_EQ(stored()["presets"]["7"]["mode"], "quick-question");

    // A null shortcut removes the preset and releases its grab, leaving an empty presets object.
    ASSERT_TRUE(set("7", "Translate", nullptr));
    EXPECT_TRUE(app.extra_grabs.empty()) << "the keys are let go";
    EXPECT_EQ(stored()["presets"], Json::object());
}

TEST_F(PresetShortcuts, KeysAlreadyHeldAreRefusedNamingWhoHoldsThem) {
    ASSERT_TRUE(set("1", "Summarise", "Ctrl+Alt+1"));
    // held_elsewhere makes these keys look taken by another application.
    app.held_elsewhere.insert("Ctrl+Alt+3");
    struct Case {
        const char* what;
        std::string id;
        Json shortcut;
        std::string error;
    } cases[] = {
        {"the summon shortcut", "2", "ctrl+j", "Ctrl+J already opens Orvik AI"},
        {"another preset", "2", "Ctrl+Alt+1", "Ctrl+Alt+1 already runs the preset \u201cSummarise\u201d"},
        {"another client", "2", "Ctrl+Alt+3", "the shortcut Ctrl+Alt+3 is already registered by another application"},
        {"typing keys", "2", "Shift+A", "a shortcut needs Ctrl, Alt or Super with its key (a function key may stand alone)"},
    };
    for (const Case& c : cases) {
        auto r = set(c.id, "Translate", c.shortcut);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
    EXPECT_EQ(app.extra_grabs.size(), 1u);
    EXPECT_EQ(stored()["presets"].size(), 1u) << "nothing kept of a refusal";
    // Setting an id to the keys it already holds is not a clash with itself.
    EXPECT_TRUE(set("1", "Summarise", "Ctrl+Alt+1")) << "a preset's own keys are no conflict";

    // The summon shortcut cannot take a preset's keys either.
    auto r = run("shortcut.set_summon", Json{{"shortcut", "Ctrl+Alt+1"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Ctrl+Alt+1 already runs the preset \u201cSummarise\u201d");
    EXPECT_FALSE(app.summon_grab);
}

TEST_F(PresetShortcuts, KeptShortcutsAreTakenAtStartAndAPressRunsThePresetOverTheShownPanel) {
    // Preset 4 is valid, preset 5's keys are held elsewhere, and preset 6 has a bare key and no
    // mode.
    app.fake_store("shortcuts.json").values["presets"] = Json{
        {"4", {{"name", "Shout"}, {"shortcut", "Ctrl+Alt+4"}, {"mode", "quick-question"}}},
        {"5", {{"name", "Whisper"}, {"shortcut", "Ctrl+Alt+5"}, {"mode", "insert"}}},
        {"6", {{"name", "Broken"}, {"shortcut", "J"}}},
    };
    app.held_elsewhere.insert("Ctrl+Alt+5");
    ::testing::internal::CaptureStderr();
    register_preset_shortcuts(app, panel);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The invalid preset is logged by its id and the unavailable one by its name. Neither stops
    // registration of the others.
    EXPECT_EQ(err,
              "Ignoring the stored shortcut of preset 6: a shortcut needs Ctrl, Alt or Super with its key (a function key "
              "may stand alone)\n"
              "The shortcut of preset \u201cWhisper\u201d is not available: the shortcut Ctrl+Alt+5 is already registered "
              "by another application\n");
    // Only preset 4 got its grab.
    ASSERT_EQ(app.extra_grabs.size(), 1u);

    // The panel is shown so the press runs over it. Events are cleared so the press's own event is
    // the only one left.
    app.at("main").visible = true;
    panel.state().visible = true;
    app.events.clear();
    // A press emits one run_preset event carrying the id and the stored mode.
    app.extra_grabs.at("preset:4").on_press();
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].name, "run_preset");
    EXPECT_EQ(app.events[0].payload, (Json{{"id", "4"}, {"mode", "quick-question"}}));
}

}  // namespace
}  // namespace orvik
