// The clipboard and the primary selection through the compositor's data
// control protocol (wlroots'): read and owned without a focused window of
// ours, every MIME type kept as it was offered. Asynchronous throughout, as
// the seam asks: an owner (this very process among them) answers through a
// pipe read on the main loop, and each save gives up after `answer_wait`.
#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "platform/clipboard.hpp"
#include "platform/wayland/wayland_connection.hpp"

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace orvik::platform::wayland {

class DataControlClipboard final : public Clipboard {
public:
    // Null when the compositor offers no data control.
    static std::unique_ptr<DataControlClipboard> create(WaylandConnection& connection,
                                                        std::size_t keep_limit = std::size_t{64} << 20,
                                                        std::chrono::milliseconds answer_wait = std::chrono::milliseconds(1000));
    ~DataControlClipboard() override;

    void save(Selection selection, SaveDone done) override;
    Status restore(Selection selection, const ClipboardContents& contents) override;
    void read_text(Selection selection, TextDone done) override;
    Status write_text(Selection selection, std::string_view text, std::function<void()> on_served) override;
    // The protocol does not tell who owns a selection. The primary selection
    // is told by when it changed: on Wayland only the client with the keyboard
    // may take it (data-control clients such as this program aside), so its
    // owner is the app in front when the new selection came.
    std::optional<SelectionOwner> owner(Selection selection) override;
    // Who has the keyboard now: the app in front, as the desktop tells it.
    void follow_primary_owners(std::function<std::optional<SelectionOwner>()> in_front);

    struct Offer;
    struct Source;

private:
    DataControlClipboard(WaylandConnection& connection, zwlr_data_control_manager_v1* manager, std::uint32_t version,
                         std::size_t keep_limit, std::chrono::milliseconds answer_wait);
    Status own(Selection selection, std::unique_ptr<Source> source);
    static void on_data_offer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void on_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void on_primary_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void on_finished(void*, zwlr_data_control_device_v1*);
    void take_offer(Selection selection, zwlr_data_control_offer_v1* offer);
    bool ours(Selection selection) const;
    void settle_primary_owner();

    WaylandConnection& conn_;
    zwlr_data_control_manager_v1* manager_;
    zwlr_data_control_device_v1* device_ = nullptr;
    std::uint32_t version_;
    std::size_t keep_limit_;
    std::chrono::milliseconds answer_wait_;
    // Offers announced and not yet named as a selection, then the two selections'.
    std::map<zwlr_data_control_offer_v1*, std::shared_ptr<Offer>> announced_;
    std::shared_ptr<Offer> clipboard_;
    std::shared_ptr<Offer> primary_;
    // What we own, until the compositor cancels it.
    std::map<zwlr_data_control_source_v1*, std::unique_ptr<Source>> sources_;
    std::function<std::optional<SelectionOwner>()> in_front_;
    std::optional<SelectionOwner> primary_owner_;
    // A new primary selection whose owner is looked up on the main loop, after the dispatch that told it.
    bool primary_owner_pending_ = false;
    guint owner_idle_ = 0;
};

}  // namespace orvik::platform::wayland
