// Key chords posted through XTest to the window with the focus.
#pragma once

#include "platform/linux/x11_headers.hpp"

#include <array>
#include <chrono>
#include <memory>

#include "platform/keyboard.hpp"
#include "platform/linux/x11_connection.hpp"
#include "platform/linux/x11_typing_keys.hpp"

namespace orvik::platform::linux_x11 {

class XTestKeyboard final : public Keyboard {
public:
    // `release_wait` bounds the wait for keys the user still holds (the
    // summon key is grabbed by us until it is released; a chord sent before
    // that would come back to us).
    explicit XTestKeyboard(std::shared_ptr<X11Connection> connection,
                           std::chrono::milliseconds release_wait = std::chrono::milliseconds(500));
    Status post_chord(const KeyChord& chord) override;
    bool keys_held() override;
    bool can_type() override { return conn_ && have_xtest_; }
    Result<Keystroke> type_character(char32_t c) override;
    void end_typing() override;

private:
    void wait_for_key_release();
    void release_held_modifiers(const std::array<bool, 256>& keep);

    std::shared_ptr<X11Connection> conn_;
    std::chrono::milliseconds release_wait_;
    bool have_xtest_ = false;
    // From the first character typed until `end_typing`.
    std::unique_ptr<X11TypingKeys> typing_;
};

}  // namespace orvik::platform::linux_x11
