/*
 * Clipboard and primary selection through the wlr data-control protocol. The device listener
 * records each announced offer with its MIME types, and a selection event moves the matching offer
 * into clipboard_ or primary_. save and read_text roundtrip first, then a SaveJob fetches types
 * one at a time over pipes under a single deadline. own, restore and write_text install a Source
 * that writes its bytes to each requester until the compositor cancels it. The primary selection's
 * owner is settled lazily through the in_front_ callback.
 */
#include "platform/wayland/data_control_clipboard.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/wayland/pipe_transfer.hpp"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace orvik::platform::wayland {

// What another client (or we) offered for a selection, while it stands.
struct DataControlClipboard::Offer {
    // The proxy is destroyed with the Offer, so it stays usable while any job or selection still
    // shares the Offer.
    zwlr_data_control_offer_v1* proxy = nullptr;
    std::vector<std::string> types;
    ~Offer() {
        if (proxy) zwlr_data_control_offer_v1_destroy(proxy);
    }
};

// What we own: the bytes of each type, served until the compositor cancels it.
struct DataControlClipboard::Source {
    DataControlClipboard* owner = nullptr;
    zwlr_data_control_source_v1* proxy = nullptr;
    Selection selection = Selection::Clipboard;
    // Each offered type paired with its bytes; write_text shares one string across all its text
    // types.
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> types;
    // Queued on the GLib main loop after each request this source serves.
    std::function<void()> on_served;
    ~Source() {
        if (proxy) zwlr_data_control_source_v1_destroy(proxy);
    }
};

namespace {

// The text types a text is offered as: the MIME types Wayland clients ask
// for and the X11 names XWayland's clients do.
constexpr std::array<std::string_view, 5> kTextTypes{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                                                      "TEXT"};

std::optional<std::pair<UniqueFd, UniqueFd>> make_pipe() {
    int fds[2];
    // O_CLOEXEC keeps both ends out of any child process started meanwhile.
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

struct SaveJob {
    std::shared_ptr<DataControlClipboard::Offer> offer;
    WaylandConnection* conn = nullptr;
    std::vector<std::string> pending;
    ClipboardContents out;
    Clipboard::SaveDone done;
    // Once total passes limit, only text types are still fetched; finish_save also trims the
    // result to it.
    std::size_t limit = 0;
    std::size_t total = 0;
    std::chrono::steady_clock::time_point deadline;
};

// done is moved out before the call, so it cannot be called a second time through this job.
void finish_save(const std::shared_ptr<SaveJob>& job) {
    keep_within(job->out, job->limit);
    auto done = std::move(job->done);
    done(std::move(job->out));
}

void fetch_next(const std::shared_ptr<SaveJob>& job) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(job->deadline - std::chrono::steady_clock::now());
    // Every fetch draws on the same remaining time. The job finishes when no type is left, when
    // the deadline has passed, or below when no pipe can be made.
    if (job->pending.empty() || left.count() <= 0) return finish_save(job);
    const std::string type = job->pending.front();
    job->pending.erase(job->pending.begin());
    auto pipe = make_pipe();
    if (!pipe) return finish_save(job);
    zwlr_data_control_offer_v1_receive(job->offer->proxy, type.c_str(), pipe->second.get());
    job->conn->flush();
    // Our copy of the write end is closed after the request is flushed, so the read sees end of
    // file once the owner closes its own copy.
    pipe->second.reset();
    // The lambda holds the job alive through the asynchronous read; a failed or timed-out read
    // (nullopt) just moves on to the next type.
    read_to_end(std::move(pipe->first), left, [job, type](std::optional<std::string> bytes) {
        if (bytes) {
            job->total += bytes->size();
            job->out.targets.push_back(ClipboardTarget{type, type, 8, std::move(*bytes)});
            // Past the limit only text is worth keeping.
            if (job->total > job->limit)
                std::erase_if(job->pending, [](const std::string& t) { return !is_text_target(t); });
        }
        fetch_next(job);
    });
}

// The types to save: text first, each once (some compositors list a type twice).
std::vector<std::string> save_order(const std::vector<std::string>& offered) {
    std::vector<std::string> text, other;
    for (const std::string& t : offered) {
        auto& list = is_text_target(t) ? text : other;
        // For example, {image/png, text/plain, image/png} gives {text/plain, image/png}.
        if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
    }
    text.insert(text.end(), other.begin(), other.end());
    return text;
}

const zwlr_data_control_offer_v1_listener kOfferListener{
    [](void* p, zwlr_data_control_offer_v1*, const char* type) {
        // Types arrive as the compositor announces them, before the selection event that hands the
        // offer over.
        static_cast<DataControlClipboard::Offer*>(p)->types.emplace_back(type);
    }};

}  // namespace

std::unique_ptr<DataControlClipboard> DataControlClipboard::create(WaylandConnection& connection, std::size_t keep_limit,
                                                                   std::chrono::milliseconds answer_wait) {
    // Without a seat there is no device to ask for. The manager is bound at up to version 2, and
    // version_ keeps the version actually bound.
    if (!connection.seat()) return nullptr;
    std::uint32_t version = 0;
    auto* manager = static_cast<zwlr_data_control_manager_v1*>(
        connection.bind(&zwlr_data_control_manager_v1_interface, 2, &version));
    if (!manager) return nullptr;
    return std::unique_ptr<DataControlClipboard>(
        new DataControlClipboard(connection, manager, version, keep_limit, answer_wait));
}

DataControlClipboard::DataControlClipboard(WaylandConnection& connection, zwlr_data_control_manager_v1* manager,
                                           std::uint32_t version, std::size_t keep_limit,
                                           std::chrono::milliseconds answer_wait)
    : conn_(connection), manager_(manager), version_(version), keep_limit_(keep_limit), answer_wait_(answer_wait) {
    // The listener is static and shared by every instance; `this` travels as its data pointer.
    static const zwlr_data_control_device_v1_listener listener{&on_data_offer, &on_selection, &on_finished,
                                                               &on_primary_selection};
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, conn_.seat());
    zwlr_data_control_device_v1_add_listener(device_, &listener, this);
    // The roundtrip lets the current selections arrive before create returns.
    conn_.roundtrip();
}

DataControlClipboard::~DataControlClipboard() {
    // The idle holds a raw `this`, so it is removed first. Sources and offers go before the device
    // and the manager, and the flush sends the destroys.
    if (owner_idle_) g_source_remove(owner_idle_);
    sources_.clear();
    announced_.clear();
    clipboard_.reset();
    primary_.reset();
    if (device_) zwlr_data_control_device_v1_destroy(device_);
    zwlr_data_control_manager_v1_destroy(manager_);
    conn_.flush();
}

void DataControlClipboard::on_data_offer(void* p, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy) {
    auto offer = std::make_shared<Offer>();
    offer->proxy = proxy;
    zwlr_data_control_offer_v1_add_listener(proxy, &kOfferListener, offer.get());
    // The offer waits in announced_, keyed by its proxy, until a selection event claims it or the
    // map is cleared.
    static_cast<DataControlClipboard*>(p)->announced_[proxy] = std::move(offer);
}

void DataControlClipboard::take_offer(Selection selection, zwlr_data_control_offer_v1* proxy) {
    std::shared_ptr<Offer> offer;
    // A null or unknown proxy leaves offer empty, and the selection becomes empty.
    if (auto it = announced_.find(proxy); it != announced_.end()) {
        offer = std::move(it->second);
        announced_.erase(it);
    }
    // Primary owner: our own source means our pid. Otherwise, with in_front_ set, one idle is
    // scheduled to ask for the owner; with neither, the owner is left unknown.
    if (selection == Selection::Primary) {
        primary_owner_.reset();
        primary_owner_pending_ = false;
        // own stores the source in sources_ before its roundtrip, so the selection event caused by
        // our own source already finds ours() true.
        if (offer && ours(Selection::Primary)) {
            primary_owner_ = SelectionOwner{static_cast<std::int32_t>(::getpid()), {}, false};
        } else if (offer && in_front_) {
            primary_owner_pending_ = true;
            if (!owner_idle_)
                owner_idle_ = g_idle_add(
                    [](gpointer p) -> gboolean {
                        auto* self = static_cast<DataControlClipboard*>(p);
                        // Cleared before settling, so a later offer can schedule a new idle.
                        self->owner_idle_ = 0;
                        self->settle_primary_owner();
                        return G_SOURCE_REMOVE;
                    },
                    this);
        }
    }
    (selection == Selection::Primary ? primary_ : clipboard_) = std::move(offer);
}

bool DataControlClipboard::ours(Selection selection) const {
    return std::any_of(sources_.begin(), sources_.end(), [&](const auto& s) { return s.second->selection == selection; });
}

void DataControlClipboard::settle_primary_owner() {
    // The idle and owner() both call this; whichever runs first asks in_front_, and the other
    // returns here.
    if (!primary_owner_pending_) return;
    primary_owner_pending_ = false;
    // pending is only set when in_front_ was set, so the call has a target.
    primary_owner_ = in_front_();
}

void DataControlClipboard::follow_primary_owners(std::function<std::optional<SelectionOwner>()> in_front) {
    in_front_ = std::move(in_front);
}

std::optional<SelectionOwner> DataControlClipboard::owner(Selection selection) {
    if (selection != Selection::Primary) return std::nullopt;
    // The roundtrip applies pending selection events first, and the settle then answers without
    // waiting for the idle.
    conn_.roundtrip();
    settle_primary_owner();
    return primary_owner_;
}

void DataControlClipboard::on_selection(void* p, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy) {
    static_cast<DataControlClipboard*>(p)->take_offer(Selection::Clipboard, proxy);
}

void DataControlClipboard::on_primary_selection(void* p, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy) {
    static_cast<DataControlClipboard*>(p)->take_offer(Selection::Primary, proxy);
}

void DataControlClipboard::on_finished(void* p, zwlr_data_control_device_v1* device) {
    auto* self = static_cast<DataControlClipboard*>(p);
    zwlr_data_control_device_v1_destroy(device);
    // A null device_ makes own and restore return errors from now on.
    self->device_ = nullptr;
}

void DataControlClipboard::save(Selection selection, SaveDone done) {
    // The selection as it stands now, not as last dispatched.
    conn_.roundtrip();
    // The shared copy keeps the offer alive even if a new selection replaces it during the fetch.
    // With no offer, pending stays empty and the job finishes at once with empty contents.
    std::shared_ptr<Offer> offer = selection == Selection::Primary ? primary_ : clipboard_;
    auto job = std::make_shared<SaveJob>();
    job->done = std::move(done);
    job->limit = keep_limit_;
    job->conn = &conn_;
    job->deadline = std::chrono::steady_clock::now() + answer_wait_;
    if (offer) job->pending = save_order(offer->types);
    job->offer = std::move(offer);
    fetch_next(job);
}

void DataControlClipboard::read_text(Selection selection, TextDone done) {
    conn_.roundtrip();
    std::shared_ptr<Offer> offer = selection == Selection::Primary ? primary_ : clipboard_;
    if (!offer) return done(std::string());
    auto job = std::make_shared<SaveJob>();
    job->limit = keep_limit_;
    job->conn = &conn_;
    job->deadline = std::chrono::steady_clock::now() + answer_wait_;
    // Only the first of kTextTypes that the offer lists is fetched, so UTF-8 text is preferred
    // over the X11 names.
    for (std::string_view t : kTextTypes)
        if (std::find(offer->types.begin(), offer->types.end(), t) != offer->types.end()) {
            job->pending.emplace_back(t);
            break;
        }
    if (job->pending.empty()) return done(std::string());
    job->offer = std::move(offer);
    job->done = [done = std::move(done)](ClipboardContents c) {
        // No target means the one read failed or ran out of time.
        if (c.targets.empty()) return done(error("The selection's owner did not answer"));
        done(std::move(c.targets.front().bytes));
    };
    fetch_next(job);
}

Status DataControlClipboard::own(Selection selection, std::unique_ptr<Source> source) {
    if (!device_) return error("The compositor ended this program's clipboard access");
    if (selection == Selection::Primary && version_ < 2) return error("The compositor offers no primary selection");
    static const zwlr_data_control_source_v1_listener listener{
        [](void* p, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
            // The fd is owned at once, so it is closed on every path, including a type we never
            // offered.
            UniqueFd to(fd);
            auto* s = static_cast<Source*>(p);
            auto it = std::find_if(s->types.begin(), s->types.end(), [&](const auto& t) { return t.first == type; });
            if (it == s->types.end()) return;
            write_all(std::move(to), it->second);
            // The idle gets its own heap copy of on_served, which the destroy notify deletes, so
            // it does not depend on the Source still existing.
            if (s->on_served) g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer f) -> gboolean {
                    (*static_cast<std::function<void()>*>(f))();
                    return G_SOURCE_REMOVE;
                },
                new std::function<void()>(s->on_served), [](gpointer f) { delete static_cast<std::function<void()>*>(f); });
        },
        [](void* p, zwlr_data_control_source_v1* proxy) {
            auto* s = static_cast<Source*>(p);
            // Cancellation: erasing the entry destroys the Source and its proxy.
            s->owner->sources_.erase(proxy);
        }};
    source->owner = this;
    source->selection = selection;
    source->proxy = zwlr_data_control_manager_v1_create_data_source(manager_);
    // Every type is offered before the source is set as the selection.
    for (const auto& [type, bytes] : source->types) zwlr_data_control_source_v1_offer(source->proxy, type.c_str());
    zwlr_data_control_source_v1_add_listener(source->proxy, &listener, source.get());
    if (selection == Selection::Primary)
        zwlr_data_control_device_v1_set_primary_selection(device_, source->proxy);
    else
        zwlr_data_control_device_v1_set_selection(device_, source->proxy);
    // Stored before the roundtrip, so the selection event that comes back finds ours() true.
    sources_[source->proxy] = std::move(source);
    // Done once the compositor has it: a paste right after asks the new owner.
    conn_.roundtrip();
    return {};
}

Status DataControlClipboard::restore(Selection selection, const ClipboardContents& contents) {
    // Empty contents clear the selection instead of owning an empty source; below version 2 the
    // primary clear is skipped and still reported as success.
    if (contents.targets.empty()) {
        if (!device_) return error("The compositor ended this program's clipboard access");
        if (selection == Selection::Primary) {
            if (version_ >= 2) zwlr_data_control_device_v1_set_primary_selection(device_, nullptr);
        } else {
            zwlr_data_control_device_v1_set_selection(device_, nullptr);
        }
        conn_.roundtrip();
        return {};
    }
    auto source = std::make_unique<Source>();
    for (const ClipboardTarget& t : contents.targets)
        source->types.emplace_back(t.name, std::make_shared<const std::string>(t.bytes));
    return own(selection, std::move(source));
}

Status DataControlClipboard::write_text(Selection selection, std::string_view text, std::function<void()> on_served) {
    auto source = std::make_unique<Source>();
    auto bytes = std::make_shared<const std::string>(text);
    for (std::string_view t : kTextTypes) source->types.emplace_back(std::string(t), bytes);
    source->on_served = std::move(on_served);
    return own(selection, std::move(source));
}

}  // namespace orvik::platform::wayland
