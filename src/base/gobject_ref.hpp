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

    GRef(const GRef& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
    GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GRef& operator=(GRef o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~GRef() {
        if (p_) g_object_unref(p_);
    }

    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    explicit GRef(T* p) : p_(p) {}
    T* p_ = nullptr;
};

template <class T>
using GFreePtr = Handle<T, g_free>;
using GCharPtr = GFreePtr<char>;
using GErrorPtr = Handle<GError, g_error_free>;
using GVariantPtr = Handle<GVariant, g_variant_unref>;

}  // namespace orvik
