#include <charconv>

#include "base/try.hpp"
#include "main/desktop_backend.hpp"
#include "platform/linux/linux_desktop.hpp"
#include "shell/gtk/gdk_screen_scale.hpp"
#include "shell/gtk/gtk_dialog.hpp"

namespace orvik {
namespace {

constexpr const char* kCaptureQuestion = "Allow Orvik AI to capture the active window?";
constexpr const char* kCaptureDetail =
    "With screenshots on, Orvik AI takes a picture of the window you summoned it from each time you send a prompt, "
    "and sends it along. Nothing is captured without your consent.";

// Window ids travel as decimal text (the app_focused payload).
Result<unsigned long> parse_window_id(const std::string& text) {
    unsigned long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || id == 0)
        return error("Invalid window id: " + text);
    return id;
}

platform::linux_x11::PermissionHooks consent_by_dialog() {
    platform::linux_x11::PermissionHooks hooks;
    hooks.ask_screen_capture = [](std::function<void(bool)> answer) {
        gtk::confirm_dialog(kCaptureQuestion, kCaptureDetail, [answer = std::move(answer)](Result<Json> r) {
            answer(r.ok() && r->is_boolean() && r->get<bool>());
        });
    };
    return hooks;
}

class LinuxBackend final : public DesktopBackend {
public:
    explicit LinuxBackend(const std::filesystem::path& data_dir)
        : linux_({data_dir.string(), consent_by_dialog(), gtk::gdk_screen_scale}) {}
    platform::Desktop& desktop() override { return linux_.desktop(); }
    Result<std::string> window_screenshot(const std::string& window_id) override {
        return linux_.capture_window_png(ORVIK_TRY(parse_window_id(window_id)));
    }

private:
    platform::linux_x11::LinuxDesktop linux_;
};

}  // namespace

std::unique_ptr<DesktopBackend> make_desktop_backend(const std::filesystem::path& data_dir) {
    return std::make_unique<LinuxBackend>(data_dir);
}

}  // namespace orvik
