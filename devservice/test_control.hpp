// State of the scripted mode: queued responses per path, the "down" switch,
// gates that hold scripted responses, and the requests received.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "scripted_response.hpp"

namespace orvik::devservice {

class TestControl {
public:
    static constexpr std::size_t kMaxRecorded = 200;

    void enqueue(const std::string& path, std::vector<ScriptedResponse> responses);
    // The response scripted for `path`, if any; consumed unless it repeats.
    std::optional<ScriptedResponse> take(const std::string& path);

    void set_down(bool down);
    bool down();

    // Clears queues, gates, the down switch and the recorded requests; wakes held responses.
    void reset();

    void release(const std::string& gate);
    // False when the wait ended because of a reset or shutdown.
    bool wait_for_gate(const std::string& gate);
    bool sleep_for(std::chrono::milliseconds d);
    void shut_down();

    void record(Json request);
    Json recorded(const std::optional<std::string>& path);
    void clear_recorded();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::deque<ScriptedResponse>> queues_;
    std::set<std::string> released_;
    std::deque<Json> recorded_;
    bool down_ = false;
    bool shutting_down_ = false;
    unsigned long epoch_ = 0;  // bumped by reset
};

}  // namespace orvik::devservice
