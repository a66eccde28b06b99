#include "commands/panel_commands.hpp"

namespace orvik {

void add_panel_commands(CommandTable& table, Panel& panel) {
    table.add("hide_window", [&panel] { return panel.hide(HideReason::Command); });
    table.add("insert_text",
              [&panel](std::string text, Reply reply) {
                  panel.insert(std::move(text), [reply = std::move(reply)](Status s) { reply(null_or_error(s)); });
              },
              "text");
}

}  // namespace orvik
