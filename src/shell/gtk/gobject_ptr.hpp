// Owning pointer for GObject instances: unref on scope exit.
#pragma once

#include <glib-object.h>

#include <memory>

namespace orvik::gtk {

// Checks for null because g_object_unref must not be given null.
struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// g_free accepts null, so no check is needed.
struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// Checks for null because g_error_free must not be given null.
struct GErrorDeleter {
    void operator()(GError* e) const {
        if (e) g_error_free(e);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace orvik::gtk
