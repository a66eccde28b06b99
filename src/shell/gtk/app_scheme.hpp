// The app scheme (orvik://app/...): the embedded UI files, with the page's
// security headers.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/embedded_assets.hpp"

namespace orvik::gtk {

// Registers the scheme on `context` as secure and CORS-enabled; `assets`
// must outlive the context.
void register_app_scheme(WebKitWebContext* context, const std::basic_string_view<shell::EmbeddedAsset>* assets);

}  // namespace orvik::gtk
