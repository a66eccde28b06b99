/*
 * Checks how tray menu JSON is parsed and how the tray commands pass menus and icon styles on to
 * the tray. parse_tray_items is tested directly for keeping entry order and for refusing a whole
 * array when any element is wrong. The commands are then dispatched through a CommandTable to a
 * RecordingTray, whose lists show which calls actually reached it.
 */
#include <gtest/gtest.h>

#include "commands/command_registry.hpp"
#include "commands/tray_commands.hpp"
#include "shell/command_context.hpp"
#include "support/fake_shell.hpp"

using orvik::Json;

namespace {

// Records what reaches the tray, so a rejected menu is seen not to replace the shown one.
struct RecordingTray : orvik::shell::Tray {
    // Gets one entry for each set_menu call that got through, so its size counts how many times
    // the shown menu was replaced.
    std::vector<std::vector<orvik::shell::TrayItem>> menus;
    std::vector<orvik::shell::TrayIconStyle> icons;
    orvik::Status ensure(const std::string&) override { return {}; }
    orvik::Status set_menu(const std::vector<orvik::shell::TrayItem>& items) override {
        menus.push_back(items);
        return {};
    }
    orvik::Status set_icon(orvik::shell::TrayIconStyle style) override {
        icons.push_back(style);
        return {};
    }
};

TEST(TrayItems, ParsesEntriesAndSeparatorsInOrder) {
    auto items = orvik::parse_tray_items(Json::parse(R"([
        {"id": "version", "text": "Version 0.1.4", "enabled": false},
        {"separator": true},
        {"id": "quit", "text": "Quit", "enabled": true}])"));
    ASSERT_TRUE(items) << items.error();
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0].text, "Version 0.1.4");
    EXPECT_FALSE((*items)[0].enabled);
    EXPECT_TRUE((*items)[1].separator);
    EXPECT_EQ((*items)[2].id, "quit");
}

// Each input fails for its own reason: not an array, a non-object element, a false separator, an
// empty id, a missing text, and a non-boolean enabled. The last input is a good entry followed by
// one without an id, which shows that a single bad item refuses the whole menu.
TEST(TrayItems, RejectsMalformedMenusWhole) {
    for (const char* bad : {
             R"({"id": "quit"})",
             R"([1])",
             R"([{"separator": false}])",
             R"([{"id": "", "text": "Quit", "enabled": true}])",
             R"([{"id": "quit", "enabled": true}])",
             R"([{"id": "quit", "text": "Quit", "enabled": "yes"}])",
             R"([{"id": "quit", "text": "Quit", "enabled": true}, {"text": "x", "enabled": true}])",
         }) {
        EXPECT_FALSE(orvik::parse_tray_items(Json::parse(bad))) << bad;
    }
}

TEST(TrayCommands, AFailedMenuOrIconStyleLeavesTheTrayAsItWas) {
    auto tray = std::make_shared<RecordingTray>();
    orvik::CommandTable table;
    orvik::add_tray_commands(table, tray);
    orvik::testing::FakeApp app;
    orvik::CommandContext ctx{app.add_window("main"), app};
    std::vector<bool> ok;
    // Only success or failure is kept for each dispatch, in call order, so the four expected flags
    // line up with the four calls below.
    auto call = [&](std::string_view name, Json args) {
        table.dispatch(name, args, ctx, [&](orvik::Result<Json> r) { ok.push_back(r.ok()); });
    };
    call("tray.set_menu", {{"items", Json::array({{{"id", "quit"}, {"text", "Quit"}, {"enabled", true}}})}});
    call("tray.set_menu", {{"items", Json::array({{{"id", "quit"}}})}});
    // An unknown style name fails before the tray is reached, so icons holds only the Colour from
    // the next call.
    call("tray.set_icon", {{"style", "sepia"}});
    call("tray.set_icon", {{"style", "colour"}});
    EXPECT_EQ(ok, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(tray->menus.size(), 1u);
    EXPECT_EQ(tray->icons, std::vector<orvik::shell::TrayIconStyle>{orvik::shell::TrayIconStyle::Colour});
}

}  // namespace
