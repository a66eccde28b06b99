// The four permission operations behind the permission commands. None of
// them fails: a check answers false, a request that cannot open its pane
// does nothing visible.
#pragma once

#include "platform/desktop.hpp"

namespace orvik::platform {

// Never prompts.
bool check_accessibility(Desktop& desktop);
// Lets the system prompt, then opens the pane, also when already granted.
void request_accessibility(Desktop& desktop);
// Never prompts.
bool check_screen_recording(Desktop& desktop);
// Only opens the pane; the onboarding's polling notices the grant.
void request_screen_recording(Desktop& desktop);

}  // namespace orvik::platform
