// The one owner of a C resource that has no reference count to share:
// g_free'd memory, a GError, an Xlib reply. `Free` releases it, once, when
// the owner goes. Move-only; for GObjects see GRef.
#pragma once

#include <utility>

namespace orvik {

template <class T, auto Free>
class Handle {
public:
    Handle() = default;
    // Takes over what the caller owns.
    explicit Handle(T* p) : p_(p) {}

    Handle(const Handle&) = delete;
    Handle(Handle&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Handle& operator=(Handle o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Handle() {
        if (p_) Free(p_);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Where a C function puts what it hands out; anything held before goes
    // first, so the handle can be filled again.
    T** out() {
        *this = Handle();
        return &p_;
    }
    // Hands the resource on to an owner that frees it another way.
    T* release() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

}  // namespace orvik
