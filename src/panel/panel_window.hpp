// What the Panel needs of its window and of the pages: the narrow port it is
// built from. The program backs it with the shell's `main` window; unit tests
// with the in-memory shell.
#pragma once

#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "platform/geometry.hpp"

namespace orvik {

class PanelWindow {
public:
    virtual ~PanelWindow() = default;

    // False once the window is gone; there is nothing to toggle then.
    virtual bool available() = 0;
    virtual Status show() = 0;
    // Returns once the window is off the screen as far as the display server
    // is concerned, so that input sent afterwards cannot reach it.
    virtual Status hide() = 0;
    virtual Status center() = 0;
    virtual Status focus() = 0;
    // Puts the panel next to `anchor`; false when it should be centred instead.
    virtual bool place(const platform::Rect& anchor) = 0;
    // Delivers an event to every page.
    virtual Status emit(std::string_view event, const Json& payload) = 0;
    // While onboarding is on screen the panel keeps itself when it loses the focus.
    virtual bool onboarding_on_screen() = 0;
};

}  // namespace orvik
