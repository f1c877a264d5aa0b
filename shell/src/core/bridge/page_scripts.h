#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The name of the script message handler the bridge script posts to.
inline constexpr const char* kBridgeHandlerName = "velmoBridge";

// The bridge script of one web view: defines window.__SHELL_INTERNALS__ (invoke, createChannel,
// metadata) at the start of every document, with the process's key kept out of the page's reach.
std::string bridgeScript(std::string_view key, std::string_view windowLabel);

// The page side of desktop notifications: replaces window.Notification.
const std::string& notificationShimScript();

// A JavaScript string literal of `text` (quotes, backslashes, line breaks and "</" escaped).
std::string jsStringLiteral(std::string_view text);

}  // namespace velmo
