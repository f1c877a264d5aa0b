#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo::live {

// The answer to a frame a client sent, if it needs one: "ping" {id} is answered with "pong" {id}.
// Unreadable frames and events this server does not take from clients are ignored.
std::optional<std::string> answer_client_frame(std::string_view text);

}  // namespace velmo::live
