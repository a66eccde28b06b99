// Key chords through the desktop's RemoteDesktop portal (xdg-desktop-portal),
// for compositors that offer clients no virtual keyboard (KWin, mutter). The
// portal may ask the user once; the restore token it gives is kept in a file
// of ours so later sessions start without asking again. Keys are sent as
// keysyms, so the user's layout decides which key they are.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "base/gobject_ref.hpp"
#include "platform/keyboard.hpp"

namespace orvik::platform::wayland {

class RemoteDesktopKeyboard final : public Keyboard {
public:
    // `token_file` keeps the portal's restore token between runs.
    explicit RemoteDesktopKeyboard(std::string token_file);
    ~RemoteDesktopKeyboard() override;
    RemoteDesktopKeyboard(const RemoteDesktopKeyboard&) = delete;
    RemoteDesktopKeyboard& operator=(const RemoteDesktopKeyboard&) = delete;

    // Asks the portal for a keyboard; `done` runs on the main loop with the
    // outcome (the reason when there is no portal, or the user declined).
    void start(std::function<void(Status)> done);
    // An error until the portal has given a keyboard.
    Status post_chord(const KeyChord& chord) override;
    bool keys_held() override { return false; }

private:
    struct Chain;
    void request(const char* method, GVariant* args, std::function<void(Result<GVariantPtr>)> on_results);
    void fail(const std::string& why);
    static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
                            gpointer self);

    std::string token_file_;
    GRef<GDBusConnection> bus_;
    std::string session_;
    std::string unavailable_ = "the remote-desktop portal has not given a keyboard yet";
    bool ready_ = false;
    std::function<void(Status)> done_;
    guint subscription_ = 0;
    std::function<void(Result<GVariantPtr>)> pending_;
    int token_counter_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvik::platform::wayland
