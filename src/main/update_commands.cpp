#include "main/update_commands.hpp"

namespace orvik {

void add_update_commands(CommandTable& t, update::Updater& updater, std::function<Status()> relaunch) {
    t.add("updater.check", [&updater](Reply reply) { updater.check(std::move(reply)); });
    t.add("updater.download_and_install",
          [&updater](Reply reply) { updater.download_and_install([reply](Status s) { reply(null_or_error(s)); }); });
    // Answers only when the new process could not be started.
    t.add("process.relaunch", [relaunch] { return relaunch(); });
}

}  // namespace orvik
