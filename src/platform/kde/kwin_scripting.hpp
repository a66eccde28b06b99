// KWin scripts loaded over the session bus (org.kde.kwin.Scripting): the one
// way a client may ask KWin which window is active, where it is, and to
// activate one. A script runs inside KWin; it answers us by calling our own
// object on the bus.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "base/gobject_ref.hpp"
#include "base/result.hpp"

namespace orvik::platform::kde {

class KWinScripting {
public:
    explicit KWinScripting(GRef<GDBusConnection> bus) : bus_(std::move(bus)) {}
    ~KWinScripting();
    KWinScripting(const KWinScripting&) = delete;
    KWinScripting& operator=(const KWinScripting&) = delete;

    // Whether KWin answers on the bus.
    bool present() const;
    // Loads `source` under `name` (replacing a script of ours by that name)
    // and starts it; KWin runs it shortly after. Unloaded when this goes.
    Status run(const std::string& name, const std::string& source);
    void unload(const std::string& name);

private:
    GRef<GDBusConnection> bus_;
    std::string folder_;
    std::vector<std::string> loaded_;
};

// Whether KWin answers on the session bus.
bool kwin_on_session_bus();

}  // namespace orvik::platform::kde
