/*
 * Runs one chat-completions POST on a worker thread for a consumer that polls next(). The write
 * callback in TransferContext either decodes event-stream chunks and pushes their text through
 * deliver(), or holds the whole body when the status is not 2xx or the reply is plain JSON. run()
 * ends every path with one finish() call. deliver and finish share unread_, finished_ and
 * delivered_any_ under mutex_, and changed_ wakes the reader. Both callbacks read cancelled_, so
 * cancel() or destruction stops the transfer at the next chunk or progress tick.
 */
#include "upstream_stream.hpp"

#include <curl/curl.h>

#include "chat_response.hpp"
#include "chat_stream_decoder.hpp"

namespace orvik::devservice {

namespace {
// Caps on held bodies: an error body is cut at 64 KiB and a non-streamed answer at 16 MiB; bytes
// past the cap are accepted but dropped.
constexpr std::size_t kMaxErrorBody = 64 * 1024;
constexpr std::size_t kMaxWholeAnswer = 16 * 1024 * 1024;
}  // namespace

// What the libcurl callbacks share while one transfer runs.
struct TransferContext {
    UpstreamStream* stream = nullptr;
    CURL* curl = nullptr;
    bool head_seen = false;
    long status = 0;
    bool event_stream = true;
    bool stopped_at_done = false;  // the write callback stopped the transfer after [DONE]
    std::string held;              // error body, or a whole non-streamed answer
    ChatStreamDecoder decoder;
    std::string event_error;

    // Called once, on the first body chunk or after a body-less transfer, because status and
    // content type are only known once the headers are in.
    void learn_head() {
        head_seen = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        // A server that ignored "stream": true answers one JSON document.
        event_stream = !(type != nullptr && std::string_view(type).rfind("application/json", 0) == 0);
    }
    bool success() const { return status >= 200 && status < 300; }

    static size_t on_body(char* data, size_t size, size_t count, void* user);
    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<TransferContext*>(user)->stream->cancelled_ ? 1 : 0;
    }
};

size_t TransferContext::on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TransferContext*>(user);
    size_t n = size * count;
    // Returning a count other than n makes libcurl abort the transfer with a write error;
    // cancellation, an event error and [DONE] each stop it this way.
    if (t->stream->cancelled_) return 0;
    if (!t->head_seen) t->learn_head();
    std::string_view bytes(data, n);
    if (!t->success() || !t->event_stream) {
        std::size_t cap = t->success() ? kMaxWholeAnswer : kMaxErrorBody;
        // Example with an error body: after 65,000 held bytes a 1,000-byte chunk adds only 536,
        // and later chunks add nothing, yet n is returned so the transfer still runs to its end.
        if (t->held.size() < cap) t->held.append(bytes.substr(0, cap - t->held.size()));
        return n;
    }
    auto out = t->decoder.feed(bytes);
    if (!out.text.empty()) t->stream->deliver(out.text);
    if (out.error) {
        t->event_error = *out.error;
        return 0;
    }
    // The transfer ends at [DONE] without waiting for the server to close; run() treats
    // stopped_at_done as a normal end despite the write error this return causes.
    if (t->decoder.done()) {
        t->stopped_at_done = true;
        return 0;
    }
    return n;
}

namespace {

struct CurlHandle {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(h);
    }
};

}  // namespace

std::unique_ptr<UpstreamStream> UpstreamStream::start(const UpstreamConfig& config, std::string request_body) {
    std::unique_ptr<UpstreamStream> s(new UpstreamStream());
    // The thread gets its own copies of config and body, so the caller's objects may go away;
    // s.get() stays valid because the destructor joins the thread before the object dies.
    s->thread_ = std::thread(&UpstreamStream::run, s.get(), config, std::move(request_body));
    return s;
}

UpstreamStream::~UpstreamStream() {
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

void UpstreamStream::deliver(std::string_view text) {
    std::lock_guard lock(mutex_);
    unread_.append(text);
    delivered_any_ = true;
    changed_.notify_all();
}

void UpstreamStream::finish(Outcome outcome, std::string message) {
    std::lock_guard lock(mutex_);
    // A failure after some text was delivered becomes Broken, since the user has already seen part
    // of an answer.
    if (outcome == Outcome::Failed && delivered_any_) outcome = Outcome::Broken;
    finished_ = true;
    end_ = outcome;
    end_message_ = std::move(message);
    changed_.notify_all();
}

UpstreamStream::Piece UpstreamStream::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // wait_for returns on new text, on finish, or when wait runs out; text is drained before the
    // end is reported, so the end arrives only after every delivered piece.
    changed_.wait_for(lock, wait, [&] { return !unread_.empty() || finished_; });
    if (!unread_.empty()) {
        Piece p{Outcome::Text, std::move(unread_), {}};
        unread_.clear();
        return p;
    }
    if (!finished_) return {Outcome::Waiting, {}, {}};
    // A stream that ended cleanly without any text is reported as Failed with a message, so the
    // user never gets a silent empty answer.
    if (end_ == Outcome::Ended && !delivered_any_)
        return {Outcome::Failed, {}, "The language model returned an empty answer."};
    return {end_, {}, end_message_};
}

void UpstreamStream::run(UpstreamConfig config, std::string request_body) {
    CurlHandle c;
    if (c.h == nullptr) return finish(Outcome::Failed, "The development service could not start a request.");
    TransferContext t;
    t.stream = this;
    t.curl = c.h;
    char curl_error[CURL_ERROR_SIZE] = "";

    c.headers = curl_slist_append(c.headers, "Content-Type: application/json");
    c.headers = curl_slist_append(c.headers, "Accept: text/event-stream");
    if (config.api_key) c.headers = curl_slist_append(c.headers, ("Authorization: Bearer " + *config.api_key).c_str());

    curl_easy_setopt(c.h, CURLOPT_URL, config.completions_url.c_str());
    curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body.size()));
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, request_body.data());
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 10L);
    // A local server may spend minutes loading a model before its first byte.
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_TIME, 300L);
    curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, TransferContext::on_body);
    curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c.h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c.h, CURLOPT_XFERINFOFUNCTION, TransferContext::on_progress);
    curl_easy_setopt(c.h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, curl_error);

    CURLcode rc = curl_easy_perform(c.h);
    if (!t.head_seen && rc == CURLE_OK) t.learn_head();  // a body-less answer

    // Order matters: cancellation is checked first, then an error event, then [DONE], since the
    // last two also leave rc set to a write error.
    if (cancelled_) return finish(Outcome::Ended, {});
    if (!t.event_error.empty())
        return finish(Outcome::Failed, "The language model service at " + config.display_url +
                                           " reported an error: " + t.event_error);
    if (t.stopped_at_done) return finish(Outcome::Ended, {});
    if (rc != CURLE_OK) {
        std::string cause = curl_error[0] != '\0' ? curl_error : curl_easy_strerror(rc);
        if (!t.head_seen) return finish(Outcome::Failed, unreachable_message(config, cause));
        return finish(Outcome::Failed, "The answer from " + config.display_url + " broke off: " + cause);
    }
    if (!t.success())
        return finish(Outcome::Failed, upstream_status_message(config, t.status, upstream_error_text(t.held)));
    if (!t.event_stream) {
        auto text = complete_answer_text(t.held);
        if (!text) return finish(Outcome::Failed, "The answer from " + config.display_url + " could not be read.");
        if (!text->empty()) deliver(*text);
        return finish(Outcome::Ended, {});
    }
    auto out = t.decoder.finish();
    if (!out.text.empty()) deliver(out.text);
    if (out.error)
        return finish(Outcome::Failed,
                      "The language model service at " + config.display_url + " reported an error: " + *out.error);
    finish(Outcome::Ended, {});
}

}  // namespace orvik::devservice
