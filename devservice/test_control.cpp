/*
 * Holds scripted-mode state behind one mutex and one condition variable. Tests enqueue responses
 * per path, and handlers take them in order. Gates and sleeps block handler threads until release,
 * reset or shut_down notifies the condition variable. reset bumps epoch_, which ends every wait
 * begun before it.
 */
#include "test_control.hpp"

namespace orvik::devservice {

void TestControl::enqueue(const std::string& path, std::vector<ScriptedResponse> responses) {
    std::lock_guard lock(mutex_);
    auto& q = queues_[path];
    for (auto& r : responses) q.push_back(std::move(r));
}

std::optional<ScriptedResponse> TestControl::take(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(path);
    if (it == queues_.end() || it->second.empty()) return std::nullopt;
    // The front is copied, so a repeating response is handed out again on every take.
    ScriptedResponse r = it->second.front();
    if (!r.repeat) it->second.pop_front();
    return r;
}

void TestControl::set_down(bool down) {
    std::lock_guard lock(mutex_);
    down_ = down;
}

bool TestControl::down() {
    std::lock_guard lock(mutex_);
    return down_;
}

void TestControl::reset() {
    std::lock_guard lock(mutex_);
    queues_.clear();
    released_.clear();
    recorded_.clear();
    down_ = false;
    ++epoch_;
    changed_.notify_all();
}

void TestControl::release(const std::string& gate) {
    std::lock_guard lock(mutex_);
    released_.insert(gate);
    changed_.notify_all();
}

bool TestControl::wait_for_gate(const std::string& gate) {
    std::unique_lock lock(mutex_);
    unsigned long epoch = epoch_;
    // A released gate stays released until reset, so later waits on it return at once.
    changed_.wait(lock, [&] { return released_.count(gate) || epoch_ != epoch || shutting_down_; });
    return released_.count(gate) > 0;
}

bool TestControl::sleep_for(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    unsigned long epoch = epoch_;
    // wait_for returns true when the predicate ended the wait early, so the result is true only
    // after the full delay; once shut_down has run it is false at once, since reset does not clear
    // shutting_down_.
    return !changed_.wait_for(lock, d, [&] { return epoch_ != epoch || shutting_down_; });
}

void TestControl::shut_down() {
    std::lock_guard lock(mutex_);
    shutting_down_ = true;
    changed_.notify_all();
}

void TestControl::record(Json request) {
    std::lock_guard lock(mutex_);
    recorded_.push_back(std::move(request));
    while (recorded_.size() > kMaxRecorded) recorded_.pop_front();
}

Json TestControl::recorded(const std::optional<std::string>& path) {
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    for (const auto& r : recorded_)
        if (!path || (r.contains("path") && r["path"] == *path)) out.push_back(r);
    return out;
}

void TestControl::clear_recorded() {
    std::lock_guard lock(mutex_);
    recorded_.clear();
}

}  // namespace orvik::devservice
