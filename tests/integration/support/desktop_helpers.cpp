#include "support/desktop_helpers.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <glib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvik::testing {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void pump_for(std::chrono::milliseconds duration) {
    wait_until([] { return false; }, duration);
}

namespace {
void send_key(const char* name, bool down) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
    if (code) XTestFakeKeyEvent(d, code, down, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}
}  // namespace

void press_key(const char* keysym_name) { send_key(keysym_name, true); }
void release_key(const char* keysym_name) { send_key(keysym_name, false); }

SummonKeyGrab::SummonKeyGrab() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const KeyCode j = XKeysymToKeycode(d, XStringToKeysym("j"));
    for (unsigned int extra : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(d, j, ControlMask | extra, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    display_ = d;
}

SummonKeyGrab::~SummonKeyGrab() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));  // the grabs go with the connection
}

std::optional<PngSize> png_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(sig, sig + 8, h) || std::string(reinterpret_cast<char*>(h + 12), 4) != "IHDR") return std::nullopt;
    auto be32 = [&](int at) { return int(h[at]) << 24 | int(h[at + 1]) << 16 | int(h[at + 2]) << 8 | int(h[at + 3]); };
    return PngSize{be32(16), be32(20)};
}

std::optional<platform::Rect> parse_rect(const std::string& text) {
    std::istringstream s(text);
    platform::Rect r;
    if (!(s >> r.x >> r.y >> r.width >> r.height)) return std::nullopt;
    return r;
}

}  // namespace orvik::testing
