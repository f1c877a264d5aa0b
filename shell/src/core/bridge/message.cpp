/*
 * Turns the JSON text sent by the page script into a BridgeMessage, or into nothing as soon as a
 * required field is missing or has the wrong type. Key, document, origin and top-frame flag are
 * required in both kinds of message; after them a pull ends early and a command call goes on to
 * its own fields.
 */
#include "core/bridge/message.h"

namespace velmo {

std::optional<BridgeMessage> parseBridgeMessage(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which the object test below
    // turns away.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    // Points into json instead of copying, so the result is valid while json lives unchanged.
    auto str = [&](const char* name) -> const std::string* {
        auto it = json.find(name);
        return it != json.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string *key = str("k"), *doc = str("d"), *origin = str("o");
    auto top = json.find("t");
    if (!key || !doc || !origin || top == json.end() || !top->is_boolean()) return std::nullopt;
    BridgeMessage msg;
    msg.key = *key;
    msg.document = *doc;
    msg.frameOrigin = *origin;
    msg.topFrame = top->get<bool>();
    // A pull leaves id, command and payload at their defaults.
    if (auto pull = json.find("pull"); pull != json.end()) {
        if (!pull->is_number_unsigned()) return std::nullopt;
        msg.pull = pull->get<std::uint64_t>();
        return msg;
    }
    const std::string* command = str("c");
    auto id = json.find("i");
    if (!command || id == json.end() || !id->is_number_unsigned()) return std::nullopt;
    msg.command = *command;
    msg.id = id->get<std::uint64_t>();
    // A null payload keeps the default empty object.
    if (auto payload = json.find("p"); payload != json.end() && !payload->is_null()) msg.payload = *payload;
    if (auto channels = json.find("ch"); channels != json.end()) {
        if (!channels->is_array()) return std::nullopt;
        for (auto& c : *channels) {
            if (!c.is_number_unsigned()) return std::nullopt;
            msg.channels.push_back(c.get<std::uint64_t>());
        }
    }
    return msg;
}

std::optional<std::uint64_t> channelRef(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find("__channel");
    // Unsigned values above the int64 maximum turn negative in this conversion and are refused as
    // well.
    if (it == value.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return std::nullopt;
    return it->get<std::uint64_t>();
}

}  // namespace velmo
