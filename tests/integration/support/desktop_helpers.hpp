// What the integration tests need besides the fixture app: waiting while the
// GLib main context runs (AT-SPI events arrive through it), synthetic keys,
// and a look inside PNG files.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/geometry.hpp"

namespace orvik::testing {

// Runs the default main context until `done` holds or `limit` passes.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
// Runs the default main context for a while.
void pump_for(std::chrono::milliseconds duration);

// Key events through XTest on a connection of their own.
void press_key(const char* keysym_name);
void release_key(const char* keysym_name);

// Grabs Control+J on the root window (with the Lock and NumLock variants), as
// the program does for its summon shortcut, until destroyed.
class SummonKeyGrab {
public:
    SummonKeyGrab();
    ~SummonKeyGrab();
    SummonKeyGrab(const SummonKeyGrab&) = delete;
    SummonKeyGrab& operator=(const SummonKeyGrab&) = delete;
    bool ok() const { return display_ != nullptr; }

private:
    void* display_ = nullptr;
};

struct PngSize {
    int width = 0;
    int height = 0;
};
// The size from the PNG header; nullopt when the file is no PNG.
std::optional<PngSize> png_size(const std::string& path);

// The window's client area reported by the app itself ("geometry").
std::optional<platform::Rect> parse_rect(const std::string& text);

}  // namespace orvik::testing
