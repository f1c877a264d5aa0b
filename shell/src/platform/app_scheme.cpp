#include "platform/app_scheme.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/assets/app_response.h"
#include "core/config/app_origin.h"
#include "core/runtime/worker_pool.h"
#include "core/url/url.h"
#include "platform/main_thread.h"
#include "platform/shell.h"

namespace velmo::platform {
namespace {

// The origin of the page that asked, which the answer allows to read it.
std::string requesterOrigin(WebKitURISchemeRequest* request) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    std::string origin = uri ? originOf(uri) : std::string();
    return origin.empty() ? std::string(kAppOrigin) : origin;
}

void finish(WebKitURISchemeRequest* request, AppResponse& answer, const std::string& origin) {
    auto* body = new std::string(std::move(answer.body));
    // The web view owns the bytes from here; they are freed as soon as it has read them.
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void onAppRequest(WebKitURISchemeRequest* request, gpointer data) {
    const AssetTable* table = static_cast<Shell*>(data)->context().assets;
    g_object_ref(request);
    std::string url = webkit_uri_scheme_request_get_uri(request);
    std::string origin = requesterOrigin(request);
    // Look-up and decompression run on the runtime; the answer is handed over on the main thread.
    runtime().post([request, table, url = std::move(url), origin = std::move(origin)] {
        auto answer = std::make_shared<AppResponse>(answerAppRequest(*table, url));
        bool posted = postToMainThread([request, answer, origin] {
            finish(request, *answer, origin);
            g_object_unref(request);
        });
        if (!posted) g_object_unref(request);
    });
}

}  // namespace

void registerAppScheme(Shell& shell) {
    std::string scheme(kAppScheme);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.webContext());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(shell.webContext(), scheme.c_str(), &onAppRequest, &shell,
                                           nullptr);
}

}  // namespace velmo::platform
