// The settings every window's web view gets; the benchmarks' floor program
// uses them too, so its figures stand for the same views.
#pragma once

#include <webkit2/webkit2.h>

namespace orvik::gtk {

void apply_web_view_settings(WebKitWebView* view);

}  // namespace orvik::gtk
