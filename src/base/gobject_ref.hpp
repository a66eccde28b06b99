// Owning handles for GLib memory: a GObject reference (unrefs once, copies
// add a reference), g_free'd memory, a GError and a GVariant. Header only:
// the users link GLib themselves.
#pragma once

#include <glib-object.h>

#include <utility>

#include "base/handle.hpp"

namespace orvik {

template <class T>
class GRef {
public:
    GRef() = default;
    // Takes over a reference the caller owns (a "transfer full" return).
    static GRef adopt(T* p) { return GRef(p); }
    // Adds a reference of its own.
    static GRef share(T* p) { return GRef(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }

    GRef(const GRef& o) : ref_(o ? static_cast<T*>(g_object_ref(o.get())) : nullptr) {}
    GRef(GRef&&) noexcept = default;
    GRef& operator=(GRef o) noexcept {
        ref_ = std::move(o.ref_);
        return *this;
    }

    T* get() const { return ref_.get(); }
    explicit operator bool() const { return static_cast<bool>(ref_); }

private:
    explicit GRef(T* p) : ref_(p) {}
    Handle<T, g_object_unref> ref_;
};

template <class T>
using GFreePtr = Handle<T, g_free>;
using GCharPtr = GFreePtr<char>;
using GErrorPtr = Handle<GError, g_error_free>;
using GVariantPtr = Handle<GVariant, g_variant_unref>;

}  // namespace orvik
