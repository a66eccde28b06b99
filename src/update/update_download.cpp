/*
 * Runs one blocking libcurl GET per call and streams the body into a Sink, which counts bytes
 * against a cap and hands each chunk to a function. fetch_text collects the body in memory and
 * download_to writes it to a descriptor. refuse_address is checked before any transfer starts. The
 * Sink's stop token is polled by the progress callback, so a stop ends the transfer at the next
 * progress call.
 */
#include "update/update_download.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "shell/http_origin.hpp"

namespace orvik::update {
namespace {

// Shared by the write and progress callbacks of one transfer; `over` records that the cap, not a
// failed put, ended the write.
struct Sink {
    size_t max;
    size_t got = 0;
    bool over = false;
    std::function<bool(const char*, size_t)> put;
    std::stop_token stop;
};

int progress_cb(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Sink*>(p)->stop.stop_requested() ? 1 : 0;
}

// libcurl passes an item size of 1 for body data, so n is the byte count. Returning anything other
// than n makes libcurl end the transfer with a write error. With max 10, two chunks of 6 bytes
// make got 12, so the second chunk is refused and over is set.
size_t write_cb(char* data, size_t, size_t n, void* p) {
    auto* sink = static_cast<Sink*>(p);
    sink->got += n;
    if (sink->got > sink->max) {
        sink->over = true;
        return 0;
    }
    return sink->put(data, n) ? n : 0;
}

Result<long> get(const std::string& url, Sink& sink) {
    if (std::string why = refuse_address(url); !why.empty()) return error(why);
    std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c) return error("update: cannot start a transfer");
    bool https = url.rfind("https://", 0) == 0;
    curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    // A redirect may move within HTTPS; loopback HTTP answers are taken as they are.
    curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, https ? 1L : 0L);
    curl_easy_setopt(c.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    // Refuses early when the server announces a larger body; write_cb still enforces the cap for a
    // body sent without a length.
    curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.max));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, write_cb);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &sink);
    // The program may quit in the middle of a transfer: it is cut at the next progress call.
    curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, progress_cb);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &sink);
    if (sink.stop.stop_requested()) return error("update: cancelled");
    CURLcode rc = curl_easy_perform(c.get());
    if (rc == CURLE_ABORTED_BY_CALLBACK) return error("update: cancelled");
    if (sink.over || rc == CURLE_FILESIZE_EXCEEDED)
        return error("update: " + url + " is larger than " + std::to_string(sink.max) + " bytes");
    if (rc != CURLE_OK) return error("update: " + url + ": " + curl_easy_strerror(rc));
    long status = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
    // Any status is returned, including a 3xx from a loopback HTTP address whose redirect is not
    // followed; the callers judge it.
    return status;
}

}  // namespace

std::string refuse_address(const std::string& url) {
    auto origin = shell::parse_origin(url);
    if (!origin) return "update: not an address: " + url;
    if (origin->scheme == "https") return {};
    if (origin->scheme == "http" && shell::is_loopback_host(origin->host)) return {};
    return "update: refused insecure address " + url;
}

Result<Fetched> fetch_text(const std::string& url, size_t max_bytes, std::stop_token stop) {
    Fetched out;
    Sink sink{max_bytes, 0, false,
              [&](const char* d, size_t n) {
                  out.body.append(d, n);
                  return true;
              },
              std::move(stop)};
    auto status = get(url, sink);
    if (!status) return status.take_error();
    out.status = *status;
    return out;
}

Status download_to(const std::string& url, int fd, size_t max_bytes, std::stop_token stop) {
    bool write_failed = false;
    auto put = [&](const char* d, size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd, d, n);
            if (w < 0 && errno == EINTR) continue;
            // Zero, or a failure other than EINTR, marks the write failed and returns false, which
            // makes write_cb refuse the chunk.
            if (w <= 0) return !(write_failed = true);
            d += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    };
    Sink sink{max_bytes, 0, false, put, std::move(stop)};
    auto status = get(url, sink);
    // Checked before the transfer's own error, which would otherwise report only a generic libcurl
    // write failure.
    if (write_failed) return error("update: cannot write the download");
    if (!status) return status.take_error();
    if (*status < 200 || *status > 299) return error("update: download answered status " + std::to_string(*status));
    return Status::success();
}

}  // namespace orvik::update
