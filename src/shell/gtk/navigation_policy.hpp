// Where a page may go: the app origin only. Links to the web the user clicked
// open in the browser, through the same URL check as the URL opener.
#pragma once

#include <webkit2/webkit2.h>

namespace orvik::gtk {

void apply_navigation_policy(WebKitWebView* view);

}  // namespace orvik::gtk
