// Applications and their focused objects on the AT-SPI bus. Between
// captures it keeps what AT-SPI events keep true: each application found
// (by process id, until libatspi sees it leave the bus), its focused object
// (until a focus event names another one) and the objects' roles (until a
// role-change event); the rest is read fresh.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/accessibility.hpp"
#include "platform/linux/atspi_focus_tracker.hpp"
#include "platform/linux/atspi_node.hpp"
#include "platform/linux/atspi_object_facts.hpp"

namespace orvik::platform::linux_atspi {

class AtspiAccessibility final : public Accessibility {
public:
    // `frontmost_pid` tells which application the desktop-wide element reads
    // its focused object from.
    explicit AtspiAccessibility(std::function<std::optional<std::int32_t>()> frontmost_pid);

    // Connects to the accessibility bus and starts following focus changes,
    // once; false while the bus cannot be reached. The other calls start it
    // themselves.
    bool start();

    // nullptr for this process itself: its toolkit answers accessibility calls
    // on the main loop, which the caller is blocking.
    ElementRef application(std::int32_t pid) override;
    ElementRef system_wide() override;

    const AtspiFocusTracker* tracker() const { return tracker_.get(); }

private:
    struct Found {
        AtspiNode node;
        StateBits states;
    };
    struct WalkItem {
        AtspiNode node;
        int depth;
        bool visible_suffices;
    };
    std::optional<AtspiNode> find_application(std::int32_t pid);
    std::optional<AtspiNode> known_application(std::int32_t pid);
    ElementRef focused_in(const AtspiNode& app);
    static std::vector<WalkItem> windows_of(const AtspiNode& app);
    static std::optional<Found> walk_for_focus(std::vector<WalkItem> stack);
    AppLinkRef link_for(const std::string& bus_name);

    std::function<std::optional<std::int32_t>()> frontmost_pid_;
    bool started_ = false;
    bool failed_ = false;
    std::unique_ptr<AtspiFocusTracker> tracker_;
    std::unique_ptr<AtspiRoleChanges> role_changes_;
    std::map<std::string, std::int32_t> pid_by_bus_;
    std::map<std::int32_t, GRef<AtspiAccessible>> root_by_pid_;
    std::map<std::string, AppLinkRef> links_;
    AppLinkRef registry_link_ = std::make_shared<AppLink>();
};

}  // namespace orvik::platform::linux_atspi
