#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The name of the script message handler the bridge script posts tickets to.
inline constexpr const char* kBridgeHandlerName = "velmoBridge";
// The texts of the prompts through which the web view names itself: the hello answers the window's
// label; a message (the prompt's default text) is answered with its one-time ticket.
inline constexpr const char* kBridgeHelloPrompt = "velmo-bridge-hello";
inline constexpr const char* kBridgeTicketPrompt = "velmo-bridge-message";

// The bridge script: defines window.__SHELL_INTERNALS__ (invoke, createChannel, metadata) at the
// start of every document, with the process's key kept out of the page's reach.
std::string bridgeScript(std::string_view key);

// The page side of desktop notifications: replaces window.Notification.
const std::string& notificationShimScript();

// A JavaScript string literal of `text` (quotes, backslashes, line breaks and "</" escaped).
std::string jsStringLiteral(std::string_view text);

}  // namespace velmo
