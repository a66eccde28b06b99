// One streamed chat-completions request, run by libcurl on a thread of its own.
// The answer text is handed over in the pieces it arrives in.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "upstream_config.hpp"

namespace orvik::devservice {

class UpstreamStream {
public:
    static std::unique_ptr<UpstreamStream> start(const UpstreamConfig& config, std::string request_body);
    ~UpstreamStream();  // cancels the transfer and waits for its thread
    UpstreamStream(const UpstreamStream&) = delete;
    UpstreamStream& operator=(const UpstreamStream&) = delete;

    enum class Outcome {
        Text,     // `text` holds answer bytes
        Ended,    // the answer is complete
        Failed,   // nothing was answered; `message` says why, for the user
        Broken,   // the answer stopped part-way; `message` says why, for the log
        Waiting,  // nothing new within the wait
    };
    struct Piece {
        Outcome outcome;
        std::string text;
        std::string message;
    };

    // Everything received since the last call, or the end, waiting at most `wait`.
    Piece next(std::chrono::milliseconds wait);
    void cancel() { cancelled_ = true; }

private:
    UpstreamStream() = default;
    void run(UpstreamConfig config, std::string request_body);

    friend struct TransferContext;
    void deliver(std::string_view text);
    void finish(Outcome outcome, std::string message);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string unread_;
    bool finished_ = false;
    bool delivered_any_ = false;
    Outcome end_ = Outcome::Ended;
    std::string end_message_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

}  // namespace orvik::devservice
