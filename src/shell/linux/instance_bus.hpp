// One running program per session: the program owns its app id on the
// session bus and answers `Trigger` there (a summon, as the shortcut gives);
// a start that finds the name owned hands over to the owner instead.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "base/gobject_ref.hpp"
#include "base/result.hpp"

namespace orvik::linux_shell {

class InstanceBus;

struct InstanceClaim {
    std::unique_ptr<InstanceBus> ours;  // null when another instance runs
};

// Errors: no session bus, or the bus refused the name.
Result<InstanceClaim> claim_instance(const std::string& app_id);

// Asks the running instance to summon its panel; an error text when none runs.
Status trigger_running_instance(const std::string& app_id);

class InstanceBus {
public:
    ~InstanceBus();
    InstanceBus(const InstanceBus&) = delete;
    InstanceBus& operator=(const InstanceBus&) = delete;
    // Runs on the main loop for each Trigger call.
    void on_trigger(std::function<void()> trigger) { trigger_ = std::move(trigger); }

private:
    friend Result<InstanceClaim> claim_instance(const std::string& app_id);
    InstanceBus() = default;
    static void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                            GDBusMethodInvocation* invocation, gpointer self);

    GRef<GDBusConnection> bus_;
    guint registration_ = 0;
    std::string name_;
    std::function<void()> trigger_;
};

}  // namespace orvik::linux_shell
