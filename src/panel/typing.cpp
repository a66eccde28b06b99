// Typing the answer key by key, for applications that take no paste (a remote
// desktop, a page that cancels paste, a program in raw mode). The keys go only
// to the captured window, checked before every character: once the user moves
// elsewhere, typing stops there.
#include <chrono>
#include <utility>

#include "base/stderr_line.hpp"
#include "panel/panel.hpp"
#include "platform/activation.hpp"
#include "platform/key_chords.hpp"
#include "platform/typed_text.hpp"

namespace orvik {
namespace {

using namespace std::chrono_literals;

// About a hundred characters a second: as fast as a quick typist's bursts, which
// applications keep up with, and slow enough for one reading its keyboard
// mapping again after each character a lent key typed.
constexpr auto kTypingInterval = 10ms;
// The same focus check as before a paste: two steady checks, 20 ms apart, within about 500 ms.
constexpr int kFocusChecks = 25;
// Keys the user holds (still releasing the summon key, or typing) would mix
// with the typed ones: typing waits for them, up to a second.
constexpr int kHeldKeyWaits = 100;
// Lent keys are emptied once the application has read the last keys typed with them.
constexpr auto kLastKeysRead = 300ms;
// A character whose key is still settling after this many waits is not typed:
// the keyboard would otherwise hold the loop forever.
constexpr int kSettleWaits = 3;

Status typing_failure(std::string text) {
    stderr_line("Typing failed: ", text);
    return error(std::move(text));
}

}  // namespace

struct Panel::Typing {
    std::u32string characters;
    std::size_t typed = 0;
    int held_waits = 0;
    // Waits for the key of the character at `typed` to take its new mapping.
    int settle_waits = 0;
    std::function<void(Status)> done;
    std::string app;
    std::string window;
    bool finished = false;
};

void Panel::type_instead(std::function<void(Status)> done) {
    if (inserting_) return done(typing_failure("Another insertion is under way"));
    {
        std::lock_guard visible(state_.visible_lock);
        if (!state_.visible || !state_.typing_offered)
            return done(typing_failure("There is no answer to type: only one an application took no paste of"));
        state_.typing_offered = false;
    }
    std::string app, window;
    {
        std::lock_guard g(state_.previous_app_lock);
        if (!state_.last_capture) return done(typing_failure("There is no application to type the text into"));
        app = state_.last_capture->app_name;
        window = state_.last_capture->window_id;
    }
    if (!desktop_.keyboard.can_type()) return done(typing_failure(std::string(platform::kTypingUnavailable)));
    const platform::AppChords chords = platform::chords_for(app, user_chords());
    if (chords.terminal && untaken_text_.find_first_of("\r\n") != std::string::npos)
        return done(typing_failure(std::string(kTerminalRefusal) + app +
                                   ": the answer has several lines, and a terminal takes each line break as Enter"));
    if (!record_type_instead_) return done(typing_failure("The choice to type cannot be kept here"));
    if (Status s = record_type_instead_(app); !s) return done(typing_failure("Typing into " + app + " was not kept: " + s.error()));
    if (Status s = hide(HideReason::Insert); !s) return done(s);
    start_typing(std::exchange(untaken_text_, {}), std::move(app), std::move(window), std::move(done));
}

void Panel::start_typing(std::string text, std::string app, std::string window, std::function<void(Status)> done) {
    auto job = std::make_shared<Typing>();
    job->characters = platform::characters_to_type(text);
    job->done = std::move(done);
    job->app = std::move(app);
    job->window = std::move(window);
    inserting_ = true;
    desktop_.clock.after(50ms, [this, job] {
        Status s = job->window.empty() ? platform::restore_focus(desktop_, job->app)
                                       : desktop_.activator.activate_window(job->window, job->app);
        if (!s) return finish_typing(job, typing_failure(s.error()));
        when_focused(job->app, job->window, kFocusChecks, 0, [this, job](bool focused) {
            if (focused) return type_next(job);
            finish_typing(job, typing_failure("The window of " + job->app +
                                              " did not take the focus back; nothing was typed"));
        });
    });
}

void Panel::type_next(std::shared_ptr<Typing> job) {
    const std::size_t all = job->characters.size();
    if (job->typed == all) {
        desktop_.clock.after(kLastKeysRead, [this, job] { finish_typing(job, {}); });
        return;
    }
    const auto stopped = [&](const std::string& why) {
        return typing_failure("Typing into " + job->app + " stopped after " + std::to_string(job->typed) + " of " +
                              std::to_string(all) + " characters: " + why);
    };
    if (!target_has_focus(job->app, job->window))
        return finish_typing(job, stopped("its window lost the focus"));
    if (desktop_.keyboard.keys_held()) {
        if (++job->held_waits > kHeldKeyWaits) return finish_typing(job, stopped("keys were held down"));
        desktop_.clock.after(kTypingInterval, [this, job] { type_next(job); });
        return;
    }
    auto key = desktop_.keyboard.type_character(job->characters[job->typed]);
    if (!key) return finish_typing(job, stopped(key.error()));
    if (key->press_after.count() > 0) {
        // The key was mapped just now: the same character is typed on a later
        // tick, with the focus checked again, and the loop stays free meanwhile.
        if (++job->settle_waits > kSettleWaits) return finish_typing(job, stopped("a key mapped for it never settled"));
        desktop_.clock.after(key->press_after, [this, job] { type_next(job); });
        return;
    }
    ++job->typed;
    job->settle_waits = 0;
    desktop_.clock.after(kTypingInterval, [this, job] { type_next(job); });
}

void Panel::finish_typing(const std::shared_ptr<Typing>& job, Status status) {
    if (job->finished) return;
    job->finished = true;
    desktop_.keyboard.end_typing();
    inserting_ = false;
    auto done = std::move(job->done);
    done(std::move(status));
}

}  // namespace orvik
