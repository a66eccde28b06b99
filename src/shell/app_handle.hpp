// What command handlers, window-event handlers and the summon handler reach
// through the application: the windows by label, the settings store and the
// event broadcast.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/window.hpp"

namespace orvik::shell {

class Store;

enum class ActivationPolicy { Regular, Accessory };

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // nullptr when no window of that label exists (it was closed).
    virtual Window* window(std::string_view label) = 0;
    // Delivers the event to the page of every window.
    virtual Status emit(std::string_view event, const Json& payload) = 0;
    // The shared store behind the file name ("store.json").
    virtual Result<std::shared_ptr<Store>> store(std::string_view file_name) = 0;
    virtual Status set_activation_policy(ActivationPolicy policy) = 0;
    // Moves the summon shortcut registered at start to another key combination: the
    // new one is taken before the old one is let go, and a refusal leaves the old one.
    virtual Status change_global_shortcut(const Shortcut&) {
        return Error{"the shortcut cannot be changed here"};
    }
    // Another system-wide shortcut beside the summon one (a preset's), taken as that one
    // is and named by `id`: a later call for the same id moves it, the new keys taken
    // before the old ones are let go; a refusal leaves the old keys.
    virtual Status set_extra_shortcut(std::string_view /*id*/, const Shortcut&, std::function<void()> /*on_press*/) {
        return Error{"Preset shortcuts are not available on this desktop yet"};
    }
    // Lets go of the keys of `id`, if it holds any.
    virtual void release_extra_shortcut(std::string_view /*id*/) {}
};

}  // namespace orvik::shell
