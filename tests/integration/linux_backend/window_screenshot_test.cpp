// The window-screenshot facility against real windows.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <set>

#include "platform/linux/screen_capture_consent.hpp"
#include "platform/linux/x11_window_list.hpp"
#include "platform/linux/x11_window_screenshot.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace orvik::platform::linux_x11 {
namespace {

using testing::TargetApp;
using testing::wait_until;

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<std::uint8_t, 3> at(int x, int y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

std::optional<Pixels> read_png(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
    img.format = PNG_FORMAT_RGB;
    Pixels px{int(img.width), int(img.height), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(img))};
    if (!png_image_finish_read(&img, nullptr, px.rgb.data(), 0, nullptr)) return std::nullopt;
    return px;
}

struct WindowScreenshot : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/orvik-shots-XXXXXX";
        root = mkdtemp(tmpl);
        data = root + "/ai.orvik.desktop";
        conn = *X11Connection::open();
        ASSERT_TRUE(ScreenCaptureConsent(data).record(true).ok());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string root, data;
    std::shared_ptr<X11Connection> conn;
};

TEST_F(WindowScreenshot, WritesTheWindowAsAPngOfItsSizeInOurFolder) {
    auto app = TargetApp::start();
    ASSERT_TRUE(app);
    testing::pump_for(std::chrono::milliseconds(300));  // let the app draw
    X11WindowScreenshots shots(conn, "", data);
    auto path = shots.capture(app->xid());
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, data + "/screenshots/window-" + std::to_string(app->xid()) + ".png");
    auto px = read_png(*path);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width, 480);
    EXPECT_EQ(px->height, 360);
    std::set<std::array<std::uint8_t, 3>> colours;
    for (int y = 0; y < px->height; y += 3)
        for (int x = 0; x < px->width; x += 3) colours.insert(px->at(x, y));
    EXPECT_GT(colours.size(), 4u) << "the text and widgets should show";
}

TEST_F(WindowScreenshot, PartsOffTheScreenComeOutBlackAtFullSize) {
    auto app = TargetApp::start({"OrvikTarget", 0, 0});
    ASSERT_TRUE(app);
    app->command("move -200 -100");
    X11WindowList list(conn);
    ASSERT_TRUE(wait_until([&] {
        for (auto& e : list.on_screen_windows())
            if (std::get<std::int64_t>(e.number) == std::int64_t(app->xid())) return std::get<Rect>(e.bounds).x < 0;
        return false;
    }));
    testing::pump_for(std::chrono::milliseconds(300));
    auto path = X11WindowScreenshots(conn, "", data).capture(app->xid());
    ASSERT_TRUE(path.ok()) << path.error();
    auto px = read_png(*path);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width, 480);
    EXPECT_EQ(px->height, 360);
    EXPECT_EQ(px->at(0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_NE(px->at(470, 350), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(WindowScreenshot, RefusesWithoutConsentOrWindow) {
    auto app = TargetApp::start();
    ASSERT_TRUE(app);
    ASSERT_TRUE(ScreenCaptureConsent(data).record(false).ok());
    X11WindowScreenshots shots(conn, "", data);
    auto refused = shots.capture(app->xid());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Window capture is not allowed");
    EXPECT_FALSE(std::filesystem::exists(data + "/screenshots"));

    ASSERT_TRUE(ScreenCaptureConsent(data).record(true).ok());
    EXPECT_FALSE(shots.capture(0x7ffffff).ok());
    app->command("iconify");
    ASSERT_TRUE(wait_until([&] { return !shots.capture(app->xid()).ok(); }));
    EXPECT_EQ(shots.capture(app->xid()).error(), "The window " + std::to_string(app->xid()) + " is not on screen");
    EXPECT_EQ(X11WindowScreenshots(nullptr, "Cannot open the X display :9", data).capture(1).error(),
              "Cannot open the X display :9");
}

}  // namespace
}  // namespace orvik::platform::linux_x11
