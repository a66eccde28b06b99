#include "shell/gtk/app_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "base/gobject_ref.hpp"
#include "shell/gtk/app_origin.hpp"

namespace orvik::gtk {
namespace {

// Scripts, styles, images, fonts and connections may come only from the app's own origin; inline
// styles and data: images and fonts are also allowed. Frames, plugins, base changes, form posts
// and embedding elsewhere are all refused.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "font-src 'self' data:; connect-src 'self'; frame-src 'none'; child-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void on_scheme_request(WebKitURISchemeRequest* request, gpointer p) {
    // p is the pointer given to register_app_scheme, so the table must still be alive when any
    // request arrives.
    const auto& assets = *static_cast<const std::basic_string_view<shell::EmbeddedAsset>*>(p);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const shell::EmbeddedAsset* asset = nullptr;
    if (on_app_origin(uri)) {
        std::string path = webkit_uri_scheme_request_get_path(request);
        // "/index.html?x=1" becomes "/index.html".
        if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
        asset = shell::find_asset(assets, path);
    }
    if (!asset) {
        GErrorPtr err(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri ? uri : ""));
        webkit_uri_scheme_request_finish_error(request, err.get());
        return;
    }
    auto bytes = shell::decompress_asset(*asset);
    if (!bytes) {
        GErrorPtr err(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", bytes.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, err.get());
        return;
    }
    // The bytes live on the heap because the stream reads them after this function returns. The
    // stream's own free function does nothing; the data entry set next deletes the string when the
    // stream is finalised.
    auto* data = new std::string(std::move(*bytes));
    auto stream = GRef<GInputStream>::adopt(
        g_memory_input_stream_new_from_data(data->data(), static_cast<gssize>(data->size()), [](gpointer) {}));
    g_object_set_data_full(G_OBJECT(stream.get()), "orvik-bytes", data, [](gpointer d) { delete static_cast<std::string*>(d); });
    auto response = GRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(data->size())));
    webkit_uri_scheme_response_set_content_type(response.get(), asset->mime);
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    // Headers set here replace the response's own: without Content-Type among
    // them, nosniff makes WebKit refuse the style sheet.
    soup_message_headers_append(headers, "Content-Type", asset->mime);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const std::basic_string_view<shell::EmbeddedAsset>* assets) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    // A null destroy notify means the context never frees the table.
    webkit_web_context_register_uri_scheme(context, kScheme, &on_scheme_request, const_cast<void*>(static_cast<const void*>(assets)),
                                           nullptr);
}

}  // namespace orvik::gtk
