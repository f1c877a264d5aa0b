#include "live/frames.h"

#include <nlohmann/json.hpp>

#include "live/hub.h"

namespace velmo::live {

std::optional<std::string> answer_client_frame(std::string_view text) {
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    const auto event = message.find("event");
    if (event == message.end() || !event->is_string() || *event != "ping") return std::nullopt;
    // The id may sit in the payload or, as some clients send it, at the top level.
    nlohmann::json id = nullptr;
    if (const auto payload = message.find("payload"); payload != message.end() && payload->is_object()) {
        id = payload->value("id", nlohmann::json(nullptr));
    }
    if (id.is_null()) id = message.value("id", nlohmann::json(nullptr));
    return frame("pong", {{"id", id}});
}

}  // namespace velmo::live
