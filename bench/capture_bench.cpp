// Cost of one capture on the simulated desktop, counted in seam calls (window
// list, workspace, accessibility reads, pointer, clipboard, keys, waits).
#include <benchmark/benchmark.h>

#include "platform/capture.hpp"
#include "support/sim_desktop.hpp"

namespace {

namespace ax = orvik::platform::ax;
using orvik::testing::SimDesktop;

// Builds the one scene both benchmarks capture: Finder with twenty windows, Notes with a 20 x 20
// window and an 800 x 600 one, Notes brought to the front, the pointer at (500, 400). With input
// the focused element is an editable text area holding a selection and its bounds; without it the
// focus is a web area with eight children, and the selected text is left on the Notes app's own
// selection instead. Either way Notes' element names that element as its focused one.
void typical_desktop(SimDesktop& sim, bool input) {
    sim.add_app(7, "Finder");
    sim.add_app(42, "Notes");
    for (int i = 0; i < 20; ++i) sim.add_window(7, {0, 0, 400, 300}, 100 + i, "Finder");
    sim.add_window(42, {0, 0, 20, 20}, 1, "Notes");
    sim.add_window(42, {100, 100, 800, 600}, 2, "Notes");
    sim.bring_to_front(42);
    sim.pointer = orvik::platform::Point{500, 400};
    auto focused = sim.element("focused");
    if (input) {
        focused->with(ax::kRole, std::string(ax::kRoleTextArea))
            .with(ax::kEditable, true)
            .with(ax::kSelectedText, std::string("selected words"))
            .with(ax::kSelectionBounds, orvik::platform::Rect{300, 320, 120, 18});
    } else {
        // A web page: the web area holds the focus, nothing editable does.
        orvik::platform::ElementList children;
        for (int i = 0; i < 8; ++i) children.push_back(sim.element("child"));
        focused->with(ax::kRole, std::string(ax::kRoleWebArea)).with(ax::kChildren, children);
        sim.app_named("Notes")->selection = "copied words";
    }
    sim.app_named("Notes")->element->with(ax::kFocusedUIElement, orvik::platform::ElementRef(focused));
}

void run(benchmark::State& state, bool input) {
    SimDesktop sim;
    typical_desktop(sim, input);
    orvik::platform::Desktop d = sim.desktop();
    // Reset after the scene is built, so the setup's own seam calls are not counted against the
    // captures.
    sim.calls = 0;
    for (auto _ : state) {
        orvik::platform::capture(d, [](orvik::platform::CaptureResult r) { benchmark::DoNotOptimize(r); });
    }
    state.counters["calls_per_capture"] = static_cast<double>(sim.calls) / static_cast<double>(state.iterations());
    state.counters["waits_ms_per_capture"] = 0;
    long waited = 0;
    // Every wait recorded during the run is summed, then averaged over the iterations, like the
    // call count above.
    for (auto s : sim.sleeps) waited += s.count();
    state.counters["waits_ms_per_capture"] = static_cast<double>(waited) / static_cast<double>(state.iterations());
}

// Each scene is built fresh inside run, so the two benchmarks share no simulator state.
void BM_CaptureEditableField(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_CaptureEditableField);

void BM_CaptureClipboardPath(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_CaptureClipboardPath);

}  // namespace
