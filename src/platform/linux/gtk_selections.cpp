#include "platform/linux/gtk_selections.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "base/gobject_ref.hpp"
#include "platform/linux/x11_properties.hpp"

namespace orvik::platform::linux_x11 {
namespace {

// Targets that describe or act on the selection rather than hold its data.
constexpr std::array<std::string_view, 8> kMetaTargets{"TARGETS",         "MULTIPLE",         "TIMESTAMP",
                                                       "SAVE_TARGETS",    "DELETE",           "INSERT_PROPERTY",
                                                       "INSERT_SELECTION", "_GTK_TEXT_BUFFER_CONTENTS"};

GtkClipboard* gtk_clipboard_of(Selection s) {
    return gtk_clipboard_get(s == Selection::Primary ? GDK_SELECTION_PRIMARY : GDK_SELECTION_CLIPBOARD);
}

const char* atom_name_of(Selection s) { return s == Selection::Primary ? "PRIMARY" : "CLIPBOARD"; }

std::string atom_text(GdkAtom atom) {
    GCharPtr name(gdk_atom_name(atom));
    return name ? name.get() : "";
}

// A job's share travels through GTK as a callback's user data and is taken
// back exactly once, in the callback.
template <class Job>
gpointer hand_over(const std::shared_ptr<Job>& job) {
    return new std::shared_ptr<Job>(job);
}

template <class Job>
std::shared_ptr<Job> take_back(gpointer p) {
    std::unique_ptr<std::shared_ptr<Job>> held(static_cast<std::shared_ptr<Job>*>(p));
    return std::move(*held);
}

// A request that ends once: by its answer or by the time limit, whichever
// comes first; the other is ignored.
struct Request {
    guint timer = 0;
    bool finished = false;

    // True the first time only; the time limit is off from then on.
    bool end() {
        if (finished) return false;
        finished = true;
        if (timer) g_source_remove(timer);
        timer = 0;
        return true;
    }
};

template <class Job>
void arm_deadline(const std::shared_ptr<Job>& job, std::chrono::milliseconds wait) {
    job->timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(wait.count()),
        [](gpointer p) -> gboolean {
            auto& j = *static_cast<std::shared_ptr<Job>*>(p);
            j->timer = 0;
            j->finish();
            return G_SOURCE_REMOVE;
        },
        hand_over(job), [](gpointer p) { take_back<Job>(p); });
}

struct SaveJob : Request {
    GtkClipboard* clipboard = nullptr;
    std::vector<GdkAtom> pending;
    ClipboardContents out;
    Clipboard::SaveDone done;
    std::size_t limit = 0;
    std::size_t total = 0;

    void finish() {
        if (!end()) return;
        keep_within(out, limit);
        auto d = std::move(done);
        d(std::move(out));
    }
};

void fetch_next(const std::shared_ptr<SaveJob>& job);

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer p) {
    std::shared_ptr<SaveJob> job = take_back<SaveJob>(p);
    if (job->finished) return;
    const GdkAtom target = job->pending.front();
    job->pending.erase(job->pending.begin());
    const gint length = data ? gtk_selection_data_get_length(data) : -1;
    if (length >= 0) {
        const guchar* bytes = gtk_selection_data_get_data(data);
        ClipboardTarget t;
        t.name = atom_text(target);
        t.type = atom_text(gtk_selection_data_get_data_type(data));
        t.format = gtk_selection_data_get_format(data);
        t.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        job->total += t.bytes.size();
        job->out.targets.push_back(std::move(t));
        // Past the limit only text is worth keeping: skip the other formats still to come.
        if (job->total > job->limit)
            std::erase_if(job->pending, [](GdkAtom a) { return !is_text_target(atom_text(a)); });
    }
    fetch_next(job);
}

void fetch_next(const std::shared_ptr<SaveJob>& job) {
    if (job->pending.empty()) return job->finish();
    gtk_clipboard_request_contents(job->clipboard, job->pending.front(), on_contents, hand_over(job));
}

void on_targets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer p) {
    std::shared_ptr<SaveJob> job = take_back<SaveJob>(p);
    if (job->finished) return;
    std::vector<GdkAtom> text, other;
    for (gint i = 0; atoms && i < n; ++i) {
        const std::string name = atom_text(atoms[i]);
        if (std::find(kMetaTargets.begin(), kMetaTargets.end(), name) != kMetaTargets.end()) continue;
        auto& list = is_text_target(name) ? text : other;
        if (std::find(list.begin(), list.end(), atoms[i]) == list.end()) list.push_back(atoms[i]);
    }
    job->pending = std::move(text);
    job->pending.insert(job->pending.end(), other.begin(), other.end());
    fetch_next(job);
}

struct TextJob : Request {
    Clipboard::TextDone done;
    std::optional<std::string> text;

    void finish() {
        if (!end()) return;
        auto d = std::move(done);
        if (text) d(std::move(*text));
        else d(error("The selection's owner did not answer"));
    }
};

// What we own: the bytes of every target, released when another owner takes over.
struct Held {
    ClipboardContents contents;
    std::function<void()> on_served;
    std::string text;  // for a text write
};

void serve_saved(GtkClipboard*, GtkSelectionData* data, guint info, gpointer p) {
    auto* held = static_cast<Held*>(p);
    if (info >= held->contents.targets.size()) return;
    const ClipboardTarget& t = held->contents.targets[info];
    gtk_selection_data_set(data, gdk_atom_intern(t.type.c_str(), FALSE), t.format,
                           reinterpret_cast<const guchar*>(t.bytes.data()), static_cast<gint>(t.bytes.size()));
}

void serve_text(GtkClipboard*, GtkSelectionData* data, guint, gpointer p) {
    auto* held = static_cast<Held*>(p);
    gtk_selection_data_set_text(data, held->text.data(), static_cast<gint>(held->text.size()));
    if (held->on_served) {
        // After this handler the bytes are on their way; giving the selection
        // back is up to the caller, on a later turn of the loop.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer f) -> gboolean {
                (*static_cast<std::function<void()>*>(f))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(held->on_served),
            [](gpointer f) { delete static_cast<std::function<void()>*>(f); });
    }
}

void release_held(GtkClipboard*, gpointer p) { std::unique_ptr<Held> released(static_cast<Held*>(p)); }

// On success the selection's owner keeps `held` until another owner takes over.
bool own_selection(Selection selection, const GtkTargetEntry* entries, guint n, GtkClipboardGetFunc serve,
                   std::unique_ptr<Held> held) {
    if (!gtk_clipboard_set_with_data(gtk_clipboard_of(selection), entries, n, serve, release_held, held.get()))
        return false;
    held.release();
    return true;
}

// The text targets GTK offers, as a table (freed with gtk_target_table_free).
GtkTargetEntry* text_target_table(gint& n) {
    Handle<GtkTargetList, gtk_target_list_unref> list(gtk_target_list_new(nullptr, 0));
    gtk_target_list_add_text_targets(list.get(), 0);
    return gtk_target_table_new_from_list(list.get(), &n);
}

Status owning_failed(Selection selection) {
    return error(std::string("Failed to own the ") + atom_name_of(selection) + " selection");
}

}  // namespace

GtkSelections::GtkSelections(std::shared_ptr<X11Connection> connection, std::size_t keep_limit,
                             std::chrono::milliseconds answer_wait)
    : conn_(std::move(connection)),
      clicks_(conn_ ? X11ClickWatch::start() : nullptr),
      keep_limit_(keep_limit),
      answer_wait_(answer_wait) {}

void GtkSelections::save(Selection selection, SaveDone done) {
    auto job = std::make_shared<SaveJob>();
    job->clipboard = gtk_clipboard_of(selection);
    job->done = std::move(done);
    job->limit = keep_limit_;
    // One limit for the whole save: an owner that answers each format slowly
    // still cannot hold the caller for longer.
    arm_deadline(job, answer_wait_);
    gtk_clipboard_request_targets(job->clipboard, on_targets, hand_over(job));
}

Status GtkSelections::restore(Selection selection, const ClipboardContents& contents) {
    GtkClipboard* cb = gtk_clipboard_of(selection);
    if (contents.targets.empty()) {
        // Owning it for a moment is the only way to leave it without an owner.
        gtk_clipboard_set_text(cb, "", 0);
        gtk_clipboard_clear(cb);
        return {};
    }
    std::vector<GtkTargetEntry> entries;
    entries.reserve(contents.targets.size());
    for (std::size_t i = 0; i < contents.targets.size(); ++i)
        entries.push_back(GtkTargetEntry{const_cast<gchar*>(contents.targets[i].name.c_str()), 0, static_cast<guint>(i)});
    if (!own_selection(selection, entries.data(), static_cast<guint>(entries.size()), serve_saved,
                       std::make_unique<Held>(Held{contents, nullptr, {}})))
        return owning_failed(selection);
    return {};
}

void GtkSelections::read_text(Selection selection, TextDone done) {
    auto job = std::make_shared<TextJob>();
    job->done = std::move(done);
    arm_deadline(job, answer_wait_);
    gtk_clipboard_request_text(
        gtk_clipboard_of(selection),
        [](GtkClipboard*, const gchar* text, gpointer p) {
            std::shared_ptr<TextJob> j = take_back<TextJob>(p);
            if (j->finished) return;
            j->text = text ? std::string(text) : std::string();
            j->finish();
        },
        hand_over(job));
}

Status GtkSelections::write_text(Selection selection, std::string_view text, std::function<void()> on_served) {
    gint n = 0;
    GtkTargetEntry* entries = text_target_table(n);
    const bool owned = own_selection(selection, entries, static_cast<guint>(n), serve_text,
                                     std::make_unique<Held>(Held{{}, std::move(on_served), std::string(text)}));
    gtk_target_table_free(entries, n);
    if (!owned) return owning_failed(selection);
    return {};
}

std::optional<SelectionOwner> GtkSelections::owner(Selection selection) {
    if (!conn_) return std::nullopt;
    X11Connection& c = *conn_;
    ::Window w = XGetSelectionOwner(c.display(), c.atom(atom_name_of(selection)));
    if (w == None) return std::nullopt;
    SelectionOwner o;
    std::optional<std::int64_t> pid;
    std::optional<std::string> name;
    X11ErrorTrap trap(c);
    // Owners are often inner windows (a terminal's text area) or unmapped
    // helper windows; the client around them, or their client leader, says
    // whose they are.
    auto look_at = [&](::Window at) {
        if (!pid) pid = window_pid(c, at);
        if (!name) name = window_class(c, at);
    };
    for (::Window at = w; at != None && at != c.root() && !(pid && name);) {
        look_at(at);
        auto parent = parent_window(c, at);
        if (!parent) break;
        at = *parent;
    }
    if (!(pid && name)) {
        auto leader = read_longs(c, w, "WM_CLIENT_LEADER", XA_WINDOW);
        if (!leader.empty() && leader[0] != None) look_at(static_cast<::Window>(leader[0]));
    }
    if (!pid && !name) return std::nullopt;
    o.pid = static_cast<std::int32_t>(pid.value_or(0));
    o.app_name = name.value_or("");
    if (selection == Selection::Primary && clicks_) o.clicked_since_taken = clicks_->pressed_inside_since_primary_taken(w);
    return o;
}

}  // namespace orvik::platform::linux_x11
