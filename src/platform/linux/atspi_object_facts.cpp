#include "platform/linux/atspi_object_facts.hpp"

#include "base/stderr_line.hpp"

namespace orvik::platform::linux_atspi {
namespace {

constexpr const char* kRoleChange = "object:property-change:accessible-role";

GQuark facts_quark() {
    static const GQuark q = g_quark_from_static_string("orvik-atspi-object-facts");
    return q;
}

}  // namespace

ObjectFacts& facts_of(AtspiAccessible* a) {
    auto* f = static_cast<ObjectFacts*>(g_object_get_qdata(G_OBJECT(a), facts_quark()));
    if (!f) {
        f = new ObjectFacts();
        g_object_set_qdata_full(G_OBJECT(a), facts_quark(), f, [](gpointer p) { delete static_cast<ObjectFacts*>(p); });
    }
    return *f;
}

AtspiRoleChanges::AtspiRoleChanges() {
    listener_ = atspi_event_listener_new(&AtspiRoleChanges::on_event, this, nullptr);
    GError* e = nullptr;
    if (!atspi_event_listener_register(listener_, kRoleChange, &e)) {
        stderr_line("Failed to listen for role changes: ", e ? e->message : "unknown error");
        g_clear_error(&e);
        g_object_unref(listener_);
        listener_ = nullptr;
    }
}

AtspiRoleChanges::~AtspiRoleChanges() {
    if (!listener_) return;
    atspi_event_listener_deregister(listener_, kRoleChange, nullptr);
    g_object_unref(listener_);
}

void AtspiRoleChanges::on_event(AtspiEvent* event, void*) {
    if (event->source) {
        if (auto* f = static_cast<ObjectFacts*>(g_object_get_qdata(G_OBJECT(event->source), facts_quark())))
            f->role.reset();
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace orvik::platform::linux_atspi
