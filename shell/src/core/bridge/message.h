#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One message of the shell's page script: a command call, or a pull of a channel's messages.
struct BridgeMessage {
    std::string key;
    std::string document;     // random per document, so a reloaded page gets none of the old one's
    bool topFrame = true;     // seen by the shell's script, not claimed by the page
    std::string frameOrigin;  // the calling document's origin as the shell's script saw it at its start
    std::optional<std::uint64_t> pull;  // set for a pull of this channel
    std::uint64_t id = 0;
    std::string command;
    nlohmann::json payload = nlohmann::json::object();
    std::vector<std::uint64_t> channels;  // channels passed in the payload
};

// Nothing for text that is not a well-formed message.
std::optional<BridgeMessage> parseBridgeMessage(std::string_view text);

// The channel a payload field refers to ({"__channel": id}), if it is one.
std::optional<std::uint64_t> channelRef(const nlohmann::json& value);

}  // namespace velmo
