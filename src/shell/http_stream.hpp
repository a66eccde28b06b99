// One HTTP exchange on a worker thread, with the response body handed over
// in chunks as it arrives. Callbacks run on the worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace orvik::shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    HeaderList headers;
    std::optional<std::string> body;
    std::size_t max_body_bytes = SIZE_MAX;  // a longer response body ends in an error
};

struct HttpHead {
    long status = 0;
    HeaderList headers;  // names in lower case
};

struct HttpCallbacks {
    std::function<void(HttpHead)> on_head;
    std::function<void(std::string)> on_chunk;
    // Last call; an error before on_head means no response arrived.
    std::function<void(Status)> on_end;
};

class HttpStream {
public:
    static std::shared_ptr<HttpStream> start(HttpRequest request, HttpCallbacks callbacks);
    void abort() { aborted_ = true; }
    bool aborted() const { return aborted_; }
    // Waits until every transfer's worker thread has ended, at most `limit`; false on timeout.
    static bool wait_for_all(std::chrono::milliseconds limit);

private:
    void run();

    HttpRequest request_;
    HttpCallbacks callbacks_;
    std::atomic<bool> aborted_{false};
    bool head_sent_ = false;
    std::size_t body_bytes_ = 0;
    bool too_large_ = false;
    HttpHead head_;
};

// Header names and values that could split a request are refused.
bool valid_header(const std::string& name, const std::string& value);

}  // namespace orvik::shell
