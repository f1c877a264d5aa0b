#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http/message.h"

namespace velmo::http {

Response json_response(int status, const nlohmann::json& body);
inline Response json_response(const nlohmann::json& body) { return json_response(200, body); }
Response no_content();

// The request body as a JSON object: an empty body is {}; broken JSON or another type is a 400.
nlohmann::json json_body(const Request& request);

// Typed field readers for handler input; a wrong type is a 400 naming the field.
std::optional<std::string> optional_string(const nlohmann::json& body, const char* field);
std::string required_string(const nlohmann::json& body, const char* field, const char* message);

}  // namespace velmo::http
