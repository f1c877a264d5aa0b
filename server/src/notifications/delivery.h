#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "notifications/endpoint.h"

namespace velmo::notifications {

// Time limits of one push post.
constexpr long kConnectTimeoutMs = 5000;
constexpr long kTotalTimeoutMs = 10000;

// POSTs `body` to the endpoint and returns the HTTP status, 0 when no answer came (refused address,
// time-out, redirect not followed is still its 3xx status). Never follows redirects, ignores proxy
// settings of the environment (they would hide where the connection goes), connects only to public
// addresses, or also to loopback when `loopback_allowed`. `stopping` aborts a post under way.
long post_push(const Endpoint& endpoint, const std::vector<std::string>& headers, const std::string& body,
               bool loopback_allowed, const std::atomic<bool>& stopping);

// Once per process, before any thread posts.
void init_http_client();

}  // namespace velmo::notifications
