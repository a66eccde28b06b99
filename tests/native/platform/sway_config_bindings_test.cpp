/*
 * Table-driven check of config_binds, which reads the text of a Sway configuration and tells
 * whether it binds a given combination outside any mode block.
 */
#include "platform/sway/sway_config_bindings.hpp"

#include <gtest/gtest.h>

namespace orvik::platform::sway {
namespace {

// One configuration text, a label printed on failure, and whether that text should count as
// binding Ctrl+j.
struct Case {
    const char* what;
    const char* config;
    bool binds;
};

TEST(SwayConfigBindings, TellsWhetherTheUsersConfigurationHoldsCtrlJ) {
    // The cases cover modifier aliases and letter case, leading flags, $variables matched by their
    // whole name, an extra modifier, comments, mode blocks and bindsym blocks.
    const Case cases[] = {
        {"empty", "", false},
        {"plain", "bindsym Ctrl+j exec foot\n", true},
        {"alias and case", "bindsym control+J exec foot\n", true},
        {"flags before the combination", "bindsym --release --locked Ctrl+j exec foot\n", true},
        {"a variable", "set $summon Ctrl\nbindsym $summon+j exec foot\n", true},
        {"a longer variable is not the shorter one", "set $m Mod4\nset $mc Ctrl\nbindsym $mc+j exec x\n", true},
        {"the default $mod+j is not Ctrl+J", "set $mod Mod4\nbindsym $mod+j focus down\n", false},
        {"another modifier too", "bindsym Ctrl+Shift+j exec foot\n", false},
        {"commented out", "# bindsym Ctrl+j exec foot\n", false},
        {"only in another mode", "mode \"resize\" {\n  bindsym Ctrl+j resize shrink\n}\n", false},
        {"after a mode block", "mode \"resize\" {\n  bindsym Left resize shrink\n}\nbindsym Ctrl+j exec x\n", true},
        {"a bindsym block", "bindsym {\n  Ctrl+j exec foot\n}\n", true},
        {"a bindsym block of other keys", "bindsym {\n  Ctrl+k exec foot\n}\nbindsym Ctrl+l exec x\n", false},
    };
    // Each text is checked against the combination written as Ctrl+j.
    for (const Case& c : cases) EXPECT_EQ(config_binds(c.config, "Ctrl+j"), c.binds) << c.what;
}

}  // namespace
}  // namespace orvik::platform::sway
