// A scheduler whose clock moves only when the test says so.
#pragma once

#include <chrono>
#include <functional>
#include <map>

#include "shell/scheduler.hpp"

namespace orvik::testing {

class ManualScheduler final : public shell::Scheduler {
public:
    // Tokens count up from 1, so each is unique for the scheduler's life; the job's due time is
    // counted from the clock as it stands when scheduled.
    Token schedule(std::chrono::milliseconds delay, std::function<void()> fn) override {
        const Token t = next_++;
        jobs_[t] = {now_ + delay, std::move(fn)};
        return t;
    }
    // Erasing an unknown token, or one whose job already ran, does nothing.
    void cancel(Token token) override { jobs_.erase(token); }

    // Runs every job that falls due within `d`, in time order.
    void advance(std::chrono::milliseconds d) {
        const auto until = now_ + d;
        for (;;) {
            auto due = jobs_.end();
            // Each pass rescans every job, so a job scheduled by a running job still runs if it
            // falls due within the window; equal times go to the lower token.
            for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
                if (it->second.at <= until && (due == jobs_.end() || it->second.at < due->second.at)) due = it;
            if (due == jobs_.end()) break;
            // The clock stands at the job's time while it runs, so delays it schedules count from
            // there.
            now_ = due->second.at;
            // The job leaves the map before it runs, so it can cancel or schedule without spoiling
            // the scan.
            auto fn = std::move(due->second.fn);
            jobs_.erase(due);
            fn();
        }
        now_ = until;
    }
    size_t pending() const { return jobs_.size(); }

private:
    struct Job {
        std::chrono::milliseconds at;
        std::function<void()> fn;
    };
    std::chrono::milliseconds now_{0};
    Token next_ = 1;
    std::map<Token, Job> jobs_;
};

}  // namespace orvik::testing
