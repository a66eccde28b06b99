// Permission checks and requests on an X11 session: the accessibility bus
// and its IsEnabled switch, and the recorded consent to window capture.
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/a11y_bus.hpp"
#include "platform/linux/atspi_accessibility.hpp"
#include "platform/linux/linux_permissions.hpp"

namespace orvik::platform::linux_x11 {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Permissions : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/orvik-permissions-XXXXXX";
        folder = std::string(mkdtemp(tmpl)) + "/ai.orvik.desktop";
    }
    void TearDown() override { std::filesystem::remove_all(std::filesystem::path(folder).parent_path()); }
    std::string folder;
};

TEST_F(Permissions, AccessibilityIsTrustedOnceTheRequestSwitchedItOn) {
    int settings_opened = 0;
    LinuxPermissions p(folder, {nullptr, [&] { ++settings_opened; }});
    ASSERT_TRUE(linux_atspi::set_a11y_enabled(false).ok());
    EXPECT_FALSE(p.accessibility_trusted(false));
    EXPECT_FALSE(p.accessibility_trusted(false)) << "the check must not switch anything on";
    EXPECT_TRUE(p.accessibility_trusted(true));
    EXPECT_TRUE(p.accessibility_trusted(false));
    EXPECT_EQ(settings_opened, 0);
    p.open_privacy_pane(PrivacyPane::Accessibility);
    EXPECT_EQ(settings_opened, 1);
}

TEST_F(Permissions, TheCheckSeesTheSwitchAsItIsNowNotAsLastAnnounced) {
    LinuxPermissions p(folder, {nullptr, [] {}});
    ASSERT_TRUE(linux_atspi::set_a11y_enabled(false).ok());
    // Let anything that follows the launcher's signals settle on "off".
    for (int i = 0; i < 50; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(10'000);
    }
    EXPECT_FALSE(p.accessibility_trusted(false));
    // Switched on by someone else (the welcome window, a settings program), and asked
    // before the main loop has run again.
    ASSERT_TRUE(linux_atspi::set_a11y_enabled(true).ok());
    EXPECT_TRUE(p.accessibility_trusted(false));
    ASSERT_TRUE(linux_atspi::set_a11y_enabled(false).ok());
    EXPECT_FALSE(p.accessibility_trusted(false));
}

TEST(AccessibilitySettings, OnlyGnomeAndKdeHaveAPageOfTheirOwnToOpen) {
    using Argv = std::vector<std::string>;
    const Argv gnome{"gnome-control-center", "universal-access"}, kde{"systemsettings", "kcm_access"};
    const std::vector<std::pair<const char*, std::optional<Argv>>> cases = {
        {"GNOME", gnome},        {"ubuntu:GNOME", gnome}, {"KDE", kde},          {"kde", kde},
        {"XFCE", std::nullopt},  {"MATE", std::nullopt},  {"LXQt", std::nullopt}, {"", std::nullopt},
        {"GNOME-Flashback:GNOME", gnome},                 {"X-Cinnamon", std::nullopt},
    };
    for (const auto& [desktop, expected] : cases) EXPECT_EQ(accessibility_settings_command(desktop), expected) << desktop;
}

TEST_F(Permissions, ScreenCaptureFollowsTheRecordedAnswer) {
    bool answer = true;
    int asked = 0;
    LinuxPermissions p(folder, {[&](std::function<void(bool)> reply) {
                                    ++asked;
                                    reply(answer);
                                },
                                [] {}});
    EXPECT_FALSE(p.screen_capture_allowed());
    EXPECT_FALSE(std::filesystem::exists(folder)) << "checking must not create anything";

    p.open_privacy_pane(PrivacyPane::ScreenRecording);
    EXPECT_TRUE(p.screen_capture_allowed());
    EXPECT_EQ(read_file(folder + "/screen-capture-consent"), "allowed\n");
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    answer = false;
    p.open_privacy_pane(PrivacyPane::ScreenRecording);
    EXPECT_FALSE(p.screen_capture_allowed());
    EXPECT_EQ(read_file(folder + "/screen-capture-consent"), "denied\n");
    EXPECT_EQ(asked, 2);
}

TEST_F(Permissions, AnAnswerThatComesLaterIsRecordedWhenItComes) {
    std::function<void(bool)> pending;
    LinuxPermissions p(folder, {[&](std::function<void(bool)> reply) { pending = std::move(reply); }, [] {}});
    p.open_privacy_pane(PrivacyPane::ScreenRecording);
    EXPECT_FALSE(p.screen_capture_allowed());
    ASSERT_TRUE(pending);
    pending(true);
    EXPECT_TRUE(p.screen_capture_allowed());
}

TEST_F(Permissions, ScreenCaptureIgnoresAnythingButItsOwnAnswer) {
    std::filesystem::create_directories(folder);
    for (const char* content : {"allowed", "allowed\nextra", "ALLOWED\n", ""}) {
        std::ofstream(folder + "/screen-capture-consent") << content;
        EXPECT_FALSE(LinuxPermissions(folder, {}).screen_capture_allowed()) << content;
    }
    // Without a confirmation hook a request records nothing.
    LinuxPermissions(folder, {}).open_privacy_pane(PrivacyPane::ScreenRecording);
    EXPECT_EQ(read_file(folder + "/screen-capture-consent"), "");
}

// Runs in a session bus of its own making: none at all.
TEST_F(Permissions, WithoutAnAccessibilityBusNothingIsTrustedAndNoElementIsMade) {
    ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvik-bus", 1), 0);
    LinuxPermissions p(folder, {nullptr, [] {}});
    EXPECT_FALSE(p.accessibility_trusted(false));
    EXPECT_FALSE(p.accessibility_trusted(true));
    linux_atspi::AtspiAccessibility ax([] { return std::optional<std::int32_t>(1); });
    EXPECT_FALSE(ax.start());
    EXPECT_FALSE(ax.application(1));
    EXPECT_FALSE(ax.system_wide());
}

}  // namespace
}  // namespace orvik::platform::linux_x11
