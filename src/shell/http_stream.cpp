/*
 * Runs each HTTP exchange on its own detached worker thread through libcurl's easy interface.
 * Curl's header and write callbacks become one on_head call, any number of on_chunk calls and a
 * final on_end. The shared_ptr captured by the thread keeps the HttpStream alive until run
 * returns, whatever the caller does with its copy. abort only sets a flag that the write and
 * progress callbacks poll, so the transfer stops at curl's next callback. A global count of live
 * workers lets wait_for_all hold up quitting until they end.
 */
#include "shell/http_stream.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

namespace orvik::shell {
namespace {

// curl_global_init is not thread-safe, so it runs once, from whichever start comes first.
std::once_flag g_curl_init;

// Worker threads still running, so that quitting can wait for aborted transfers.
std::mutex g_running_mutex;
std::condition_variable g_running_changed;
int g_running = 0;

std::string trim(std::string s) {
    auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

// The status code of a status line ("HTTP/1.1 200 OK", "HTTP/2 200"); 0 when unreadable.
long status_of(const std::string& line) {
    const auto space = line.find(' ');
    if (space == std::string::npos) return 0;
    long code = 0;
    // Reads at most three digits after the first space: "HTTP/2 200" gives 200, and "HTTP/1.1 2x0"
    // gives 0.
    for (size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// Owns the easy handle and the header list, so every return from run frees them. h is null when
// curl_easy_init fails, which run checks first.
struct Curl {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~Curl() {
        curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
};

}  // namespace

// Names refuse space, controls, DEL, non-ASCII bytes and colons; values refuse CR, LF and NUL, the
// bytes that could end a header line early.
bool valid_header(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c >= 0x7f || c == ':') return false;
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == 0) return false;
    return true;
}

std::shared_ptr<HttpStream> HttpStream::start(HttpRequest request, HttpCallbacks callbacks) {
    std::call_once(g_curl_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto s = std::shared_ptr<HttpStream>(new HttpStream());
    s->request_ = std::move(request);
    s->callbacks_ = std::move(callbacks);
    {
        std::lock_guard lock(g_running_mutex);
        // Counted before the thread exists, so wait_for_all cannot see zero while a transfer is
        // about to start.
        ++g_running;
    }
    std::thread([s] {
        s->run();
        std::lock_guard lock(g_running_mutex);
        --g_running;
        g_running_changed.notify_all();
    }).detach();
    return s;
}

bool HttpStream::wait_for_all(std::chrono::milliseconds limit) {
    std::unique_lock lock(g_running_mutex);
    return g_running_changed.wait_for(lock, limit, [] { return g_running == 0; });
}

void HttpStream::run() {
    Curl c;
    if (!c.h) {
        callbacks_.on_end(Error{"cannot create an HTTP handle"});
        return;
    }
    curl_easy_setopt(c.h, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a request reaches only the URL it was given.
    curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 15L);
    // A stream may be long; a stalled one is not.
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(c.h, CURLOPT_ACCEPT_ENCODING, "");
    // A proxy's answer to CONNECT is not the response.
    curl_easy_setopt(c.h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(c.h, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    if (request_.method == "HEAD") curl_easy_setopt(c.h, CURLOPT_NOBODY, 1L);
    if (request_.body) {
        curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, request_.body->data());
        curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body->size()));
    }
    for (const auto& [name, value] : request_.headers)
        c.headers = curl_slist_append(c.headers, fmt::format("{}: {}", name, value).c_str());
    // No "Expect: 100-continue" round trip for bodies.
    c.headers = curl_slist_append(c.headers, "Expect:");
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);

    // The head is handed over as soon as it is complete (the blank line after
    // the final response's header fields), before any body byte: a service
    // may send its head and then think for a while. Informational (1xx)
    // heads are skipped; trailers after the body are not the head.
    auto header_cb = +[](char* data, size_t size, size_t n, void* p) -> size_t {
        auto* self = static_cast<HttpStream*>(p);
        if (self->head_sent_) return size * n;
        std::string line(data, size * n);
        // Each status line starts a new head, dropping the fields of any 1xx head before it.
        if (line.rfind("HTTP/", 0) == 0) {
            self->head_.headers.clear();
            self->head_.status = status_of(line);
        } else if (line == "\r\n" || line == "\n") {
            if (self->head_.status >= 200) {
                self->head_sent_ = true;
                self->callbacks_.on_head(self->head_);
            }
        } else if (auto colon = line.find(':'); colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            self->head_.headers.emplace_back(std::move(name), trim(line.substr(colon + 1)));
        }
        return size * n;
    };
    curl_easy_setopt(c.h, CURLOPT_HEADERFUNCTION, header_cb);
    curl_easy_setopt(c.h, CURLOPT_HEADERDATA, this);

    struct WriteCtx {
        HttpStream* self;
        CURL* h;
    } wctx{this, c.h};
    // The unary plus turns the captureless lambda into the plain function pointer that curl's C
    // interface expects; wctx lives on run's stack for the whole perform.
    auto write_cb = +[](char* data, size_t size, size_t n, void* p) -> size_t {
        auto* w = static_cast<WriteCtx*>(p);
        // Returning a count other than the one given, here 0, makes curl end the transfer with a
        // write error.
        if (w->self->aborted_) return 0;
        // If body data comes before the head was handed over, the head is sent first, with the
        // status curl recorded.
        if (!w->self->head_sent_) {
            curl_easy_getinfo(w->h, CURLINFO_RESPONSE_CODE, &w->self->head_.status);
            w->self->head_sent_ = true;
            w->self->callbacks_.on_head(w->self->head_);
        }
        // Bytes are counted before the check, so the chunk that crosses the limit is not
        // delivered: with a 10-byte limit, chunks of 6 and 6 deliver only the first.
        w->self->body_bytes_ += size * n;
        if (w->self->body_bytes_ > w->self->request_.max_body_bytes) {
            w->self->too_large_ = true;
            return 0;
        }
        if (size * n > 0) w->self->callbacks_.on_chunk(std::string(data, size * n));
        return size * n;
    };
    curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, write_cb);
    curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &wctx);
    // Progress callbacks are off by default; turning them on lets an abort be noticed while no
    // data flows.
    curl_easy_setopt(c.h, CURLOPT_NOPROGRESS, 0L);
    auto progress_cb = +[](void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        return static_cast<HttpStream*>(p)->aborted_ ? 1 : 0;
    };
    curl_easy_setopt(c.h, CURLOPT_XFERINFOFUNCTION, progress_cb);
    curl_easy_setopt(c.h, CURLOPT_XFERINFODATA, this);

    CURLcode rc = curl_easy_perform(c.h);
    if (rc == CURLE_OK && !head_sent_) {
        // A response without a body still has a head.
        curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &head_.status);
        head_sent_ = true;
        callbacks_.on_head(head_);
    }
    // A too-large body or an abort also leaves rc as a curl failure, so these branches come first
    // to give the specific reason. A 16 MiB limit shifted right by 20 prints 16.
    if (too_large_) {
        callbacks_.on_end(Error{fmt::format("The response is larger than {} MiB", request_.max_body_bytes >> 20)});
    } else if (aborted_) {
        callbacks_.on_end(Error{"The request was aborted"});
    } else if (rc != CURLE_OK) {
        callbacks_.on_end(Error{fmt::format("HTTP request failed: {}", curl_easy_strerror(rc))});
    } else {
        callbacks_.on_end({});
    }
}

}  // namespace orvik::shell
