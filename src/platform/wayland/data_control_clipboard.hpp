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
    // The protocol does not tell who owns a selection.
    std::optional<SelectionOwner> owner(Selection) override { return std::nullopt; }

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
};

}  // namespace orvik::platform::wayland
