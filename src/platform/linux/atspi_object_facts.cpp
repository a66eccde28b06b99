/*
 * Each accessible carries one ObjectFacts record under a fixed quark; it is created on first ask
 * and deleted by GObject when the object is finalised. The role-change subscription clears only
 * the cached role, and only on objects that already carry facts.
 */
#include "platform/linux/atspi_object_facts.hpp"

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

AtspiRoleChanges::AtspiRoleChanges()
    : events_(kRoleChange, "role changes", [](const AtspiEvent& event) {
          if (!event.source) return;
          // Reads the qdata directly instead of calling facts_of, so an event never creates a
          // record.
          if (auto* f = static_cast<ObjectFacts*>(g_object_get_qdata(G_OBJECT(event.source), facts_quark())))
              f->role.reset();
      }) {}

}  // namespace orvik::platform::linux_atspi
