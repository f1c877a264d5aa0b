/*
 * Answers the web view's requests for the app scheme out of the asset table in the shell's
 * context. registerAppScheme hooks onAppRequest into the web context; for each request that
 * callback opens the answer, works out which origin may read it and passes both to finish. finish
 * turns either kind of answer, a decoding stream or a ready body, into a GInputStream of known
 * length and gives it to WebKit.
 */
#include "platform/app_scheme.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "core/assets/app_response.h"
#include "core/config/app_origin.h"
#include "core/url/url.h"
#include "platform/asset_input_stream.h"
#include "platform/shell.h"
#include "platform/startup_trace.h"

namespace velmo::platform {
namespace {

// The origin of the page that asked, which the answer allows to read it.
std::string requesterOrigin(WebKitURISchemeRequest* request) {
    // Without a view, a URI or an authority in that URI (about:blank, for example), the app's own
    // origin is used, so the header always names one.
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    std::string origin = uri ? originOf(uri) : std::string();
    return origin.empty() ? std::string(kAppOrigin) : origin;
}

void finish(WebKitURISchemeRequest* request, AppStreamResponse answer, const std::string& origin) {
    gint64 length = 0;
    GInputStream* stream = nullptr;
    if (answer.stream) {
        // The size is read before the move, which leaves answer.stream null.
        length = static_cast<gint64>(answer.stream->size());
        stream = assetInputStreamNew(std::move(answer.stream));
    } else {
        // The body moves to the heap because WebKit may read it after this function has returned;
        // the GBytes deletes it when its last reference goes.
        auto* body = new std::string(std::move(answer.body));
        length = static_cast<gint64>(body->size());
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
        stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
    // The response takes ownership of these headers in set_http_headers, so they are not released
    // here.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// Answered at once on the main thread: resolving and decoding the head take microseconds, and the
// body is decoded as the web view reads it, so a hop to the runtime and back would only add latency.
void onAppRequest(WebKitURISchemeRequest* request, gpointer data) {
    const AssetTable* table = static_cast<Shell*>(data)->context().assets;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    traceStartup("app request", uri);
    finish(request, openAppRequest(*table, uri), requesterOrigin(request));
}

}  // namespace

void registerAppScheme(Shell& shell) {
    std::string scheme(kAppScheme);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.webContext());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    // The shell is passed as a bare pointer with no destroy callback, so it must outlive the
    // requests made through this context.
    webkit_web_context_register_uri_scheme(shell.webContext(), scheme.c_str(), &onAppRequest, &shell,
                                           nullptr);
}

}  // namespace velmo::platform
