// The app's own scheme and origin: every page is served from here.
#pragma once

#include <cstring>

namespace orvik::gtk {

inline constexpr const char* kScheme = "orvik";
inline constexpr const char* kOrigin = "orvik://app";
inline constexpr const char* kEntryPage = "orvik://app/index.html";

inline bool on_app_origin(const char* uri) {
    if (!uri) return false;
    const std::size_t n = std::strlen(kOrigin);
    return std::strncmp(uri, kOrigin, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

}  // namespace orvik::gtk
