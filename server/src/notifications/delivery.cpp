/*
 * Sends one push message by HTTP POST through libcurl. post_push builds a new easy handle for each
 * call and hands one Transfer to three callbacks: open_socket vets the resolved address before a
 * connection is made, take_answer counts and discards the answer, and progress ends the transfer
 * once the stopping flag is set. curl_easy_perform blocks and runs the callbacks inside the call,
 * so the Transfer can live on the stack.
 */
#include "notifications/delivery.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <memory>
#include <mutex>

namespace velmo::notifications {

namespace {

constexpr std::size_t kMaxAnswerBytes = std::size_t{16} * 1024;

struct Transfer {
    bool loopback_allowed = false;
    const std::atomic<bool>* stopping = nullptr;
    std::size_t received = 0;
};

// Every connection is opened here, after name resolution: an endpoint whose name resolves to an inside
// address is refused even though its text looked public.
curl_socket_t open_socket(void* data, curlsocktype purpose, curl_sockaddr* address) {
    const auto* transfer = static_cast<Transfer*>(data);
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    const auto* target = reinterpret_cast<const sockaddr*>(&address->addr);
    const bool allowed =
        !is_internal_address(target) || (transfer->loopback_allowed && is_loopback_address(target));
    if (!allowed) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

// Returning fewer bytes than were offered makes curl fail the transfer. An answer of 16384 bytes
// still passes; one byte more makes post_push return 0, even if a status line had already arrived.
std::size_t take_answer(char* /*data*/, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->received += size * count;
    // A push service answers briefly; anything longer is cut off.
    return transfer->received > kMaxAnswerBytes ? 0 : size * count;
}

// A non-zero result makes curl abort. The stopping pointer is read without a check, so a Transfer
// must have it set before it is used here.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

}  // namespace

void init_http_client() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long post_push(const Endpoint& endpoint, const std::vector<std::string>& headers, const std::string& body,
               bool loopback_allowed, const std::atomic<bool>& stopping) {
    init_http_client();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return 0;
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    // curl keeps only the pointer to this list, so it has to stay alive until curl_easy_perform
    // returns.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list, curl_slist_free_all);

    Transfer transfer{loopback_allowed, &stopping, 0};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, endpoint.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback_allowed ? "http,https" : "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    // Keeps curl from using signals for its time-outs, which would be unsafe with several threads
    // posting.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    // The length is given explicitly because an encrypted body may contain zero bytes, where curl
    // would otherwise stop. The body itself is not copied and must outlive the call.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, take_answer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Without this curl never calls the progress callback, and stopping could not interrupt a
    // post.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    if (curl_easy_perform(c) != CURLE_OK) return 0;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace velmo::notifications
