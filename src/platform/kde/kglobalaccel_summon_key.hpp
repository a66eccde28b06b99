// The summon key on KDE Plasma: Ctrl+J registered with the desktop's global
// shortcut service (kglobalaccel) over the session bus, which asks the user
// nothing and reports each press as a signal. The registration stays in the
// user's shortcut settings, where System Settings shows it and can change it.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

#include "base/gobject_ref.hpp"
#include "base/result.hpp"

namespace orvik::platform::kde {

inline constexpr const char* kComponent = "ai.orvik.desktop";
inline constexpr const char* kSummonAction = "summon";

class KGlobalAccelSummonKey {
public:
    // Errors: no session bus, no kglobalaccel on it, or Ctrl+J is another
    // action's there. `pressed` runs on the GLib main loop.
    static Result<std::unique_ptr<KGlobalAccelSummonKey>> bind(std::function<void()> pressed);
    ~KGlobalAccelSummonKey();
    KGlobalAccelSummonKey(const KGlobalAccelSummonKey&) = delete;
    KGlobalAccelSummonKey& operator=(const KGlobalAccelSummonKey&) = delete;

private:
    KGlobalAccelSummonKey() = default;
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
                          gpointer self);

    GRef<GDBusConnection> bus_;
    guint subscription_ = 0;
    std::function<void()> pressed_;
    bool pressed_seen_ = false;
};

// Whether kglobalaccel answers on the session bus.
bool kglobalaccel_present();

}  // namespace orvik::platform::kde
