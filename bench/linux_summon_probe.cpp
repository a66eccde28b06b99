// Helpers for bench/summon_latency.py, run inside a desktop session.
//   linux_summon_probe capture RUNS   the capture over the real backend against
//                                     the fixture app: time and AT-SPI calls
//                                     per capture: input (with and without
//                                     the focus moving between captures),
//                                     primary-selection and copy-chord paths. The calls are the
//                                     D-Bus round trips on the wire; with
//                                     ORVIK_PROBE_CALLS=1 the first and the
//                                     last capture's calls of each path are
//                                     listed
//   linux_summon_probe keys           one Control+J through XTest per line on
//                                     standard input; prints the wall-clock
//                                     time of each press (ms since the epoch)
#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "dbus_round_trips.hpp"
#include "platform/capture.hpp"
#include "platform/linux/atspi_calls.hpp"
#include "platform/linux/linux_desktop.hpp"
#include "platform/linux/x11_headers.hpp"
#include "support/desktop_helpers.hpp"
#include "support/target_app.hpp"

namespace {

using namespace orvik;

double epoch_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

int send_keys() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode j = XKeysymToKeycode(d, XK_j);
    std::string line;
    while (std::getline(std::cin, line)) {
        XTestFakeKeyEvent(d, control, True, CurrentTime);
        XTestFakeKeyEvent(d, j, True, CurrentTime);
        XSync(d, False);
        const double pressed = epoch_ms();
        XTestFakeKeyEvent(d, j, False, CurrentTime);
        XTestFakeKeyEvent(d, control, False, CurrentTime);
        XSync(d, False);
        std::printf("%.3f\n", pressed);
        std::fflush(stdout);
    }
    XCloseDisplay(d);
    return 0;
}

struct Figures {
    std::vector<double> ms;
    std::vector<double> calls;    // D-Bus round trips on the wire
    std::vector<double> counted;  // requests through the backend's own counter
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int measure_capture(int runs) {
    gtk_init_check(nullptr, nullptr);
    platform::linux_x11::LinuxDesktop backend({"/tmp/orvik-probe-unused", {}});
    platform::Desktop& desktop = backend.desktop();
    if (!desktop.permissions.accessibility_trusted(true)) {
        std::fprintf(stderr, "accessibility is not available\n");
        return 1;
    }
    auto app = testing::TargetApp::start();
    if (!app) return 1;
    testing::wait_until([&] {
        auto f = desktop.workspace.frontmost_application();
        return f && f->pid == app->pid();
    });
    const struct {
        const char* name;
        const char* select;
        bool take_primary;
        const char* every_other = nullptr;  // selected before every second capture instead
    } paths[] = {{"input path (text view)", "select textview 0 5", false},
                 // The focus moves before each capture (the objects' roles stay known).
                 {"input path, the focus moving between a text view and an entry", "select textview 0 5", false,
                  "select entry 0 5"},
                 {"primary-selection path (label)", "select label 4 9", false},
                 // The primary selection is someone else's: the copy chord and the clipboard.
                 {"copy-chord path (label)", "select label 4 9", true}};
    for (const auto& path : paths) {
        app->command(path.select);
        if (path.take_primary) (void)desktop.clipboard.write_text(platform::Selection::Primary, "not the label's", nullptr);
        testing::pump_for(std::chrono::milliseconds(200));
        Figures f;
        if (path.every_other) app->command("set entry " + testing::escape_text("entry text"));
        for (int i = 0; i < runs; ++i) {
            if (path.every_other) {
                app->command(i % 2 ? path.every_other : path.select);
                testing::pump_for(std::chrono::milliseconds(50));
            }
            const auto counted = platform::linux_atspi::atspi_call_count();
            const auto calls = bench::dbus_round_trips();
            (void)bench::take_dbus_call_log();
            const auto start = std::chrono::steady_clock::now();
            std::optional<platform::CaptureResult> done;
            platform::capture(desktop, [&](platform::CaptureResult c) { done = std::move(c); });
            testing::wait_until([&] { return done.has_value(); }, std::chrono::milliseconds(5000));
            const auto end = std::chrono::steady_clock::now();
            const platform::CaptureResult r = done.value_or(platform::CaptureResult{});
            f.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            f.calls.push_back(double(bench::dbus_round_trips() - calls));
            f.counted.push_back(double(platform::linux_atspi::atspi_call_count() - counted));
            auto log = bench::take_dbus_call_log();
            if ((i == 0 || i == runs - 1) && std::getenv("ORVIK_PROBE_CALLS"))
                for (const auto& [call, n] : log)
                    std::fprintf(stderr, "  %s, %s capture: %s x%d\n", path.name, i == 0 ? "first" : "last", call.c_str(), n);
            if (!r.selected_text && !path.take_primary) std::fprintf(stderr, "%s: capture %d found no selection\n", path.name, i);
            testing::pump_for(std::chrono::milliseconds(20));  // focus events, as the main loop would
        }
        std::vector<double> sorted = f.ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("capture, %s: median %.1f ms, p95 %.1f ms, AT-SPI calls per capture (D-Bus round trips): median %.0f (min %.0f, max %.0f; backend's own count median %.0f), %d runs\n",
                    path.name, median(f.ms), sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)], median(f.calls), *std::min_element(f.calls.begin(), f.calls.end()),
                    *std::max_element(f.calls.begin(), f.calls.end()), median(f.counted), runs);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keys") return send_keys();
    if (mode == "capture") return measure_capture(argc > 2 ? std::max(1, std::atoi(argv[2])) : 30);
    std::fprintf(stderr, "usage: %s capture [RUNS] | keys\n", argv[0]);
    return 2;
}
