// Any bytes as a bridge message, through the page's inbox (whole calls and call
// slices) and the program's real command table, over an in-memory shell and a
// simulated desktop: every message gets exactly one answer, and every answer can
// be written back to the page.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "bridge/bridge_inbox.hpp"
#include "bridge/bridge_message.hpp"
#include "commands/command_registry.hpp"
#include "panel/panel.hpp"
#include "panel/shell_panel_window.hpp"
#include "shell/command_context.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_desktop.hpp"

namespace {

using namespace orvik;

// process.exit ends the program instead of answering.
bool g_exited = false;

struct Program {
    testing::Journal journal;
    testing::FakeApp app{journal};
    testing::SimDesktop sim{journal};
    platform::Desktop desktop = sim.desktop();
    CommandTable table;
    std::string shots = (std::filesystem::temp_directory_path() / "orvik-fuzz-shots").string();
    ShellPanelWindow panel_window{app};
    Panel panel{desktop, panel_window};

    Program() {
        app.add_window("main");
        app.add_window("welcome");
        app.add_window("settings");
        std::filesystem::create_directories(shots);
        add_window_commands(table);
        add_panel_commands(table, panel);
        add_desktop_commands(table, {.desktop = desktop, .screenshots_folder = shots, .off_main_loop = run_in_place});
        add_app_facilities(table, {
                                      .version = "0.1.4",
                                      .config = Json::object(),
                                      .os_info = [] { return Json::object(); },
                                      .autostart_is_enabled = [] { return Result<bool>(false); },
                                      .autostart_enable = [] { return Status{}; },
                                      .open_url = [](const std::string&) { return Status{}; },
                                      .confirm = [](const std::string&, const std::string&,
                                                    Reply reply) { reply(Json(false)); },
                                      .exit = [](int) { g_exited = true; },
                                      .relaunch = [] { return Status{}; },
                                  });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Program* program = new Program();
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    // The image resizer has a fuzz target of its own; through here it would only be slow.
    if (message.find("resize_image") != std::string_view::npos) return 0;
    program->journal.entries.clear();
    program->app.events.clear();

    CommandContext ctx{program->app.at("main"), program->app};
    int answers = 0;
    g_exited = false;
    // Parsing runs in place here; the program hands large calls to a worker.
    BridgeInbox inbox([](std::function<void()> work, std::function<void()> done) {
                          work();
                          done();
                      },
                      [&](Result<BridgeCall> call, Reply reply) {
                          if (!call) return reply(call.take_error());
                          dispatch_bridge_call(program->table, std::move(*call), ctx, std::move(reply));
                      });
    inbox.receive(std::string(message), [&](Result<Json> r) {
        ++answers;
        if (r) (void)answer_json_text(*r);
    });
    if (answers != (g_exited ? 0 : 1)) std::abort();
    // Events the commands sent must be deliverable as well.
    for (const auto& e : program->app.events) (void)answer_json_text(e.payload);
    return 0;
}
