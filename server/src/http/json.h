#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http/message.h"

namespace velmo::http {

Response json_response(int status, const nlohmann::json& body);
inline Response json_response(const nlohmann::json& body) { return json_response(200, body); }
// A 200 whose body is JSON text already written (see json_text.h).
Response json_text_response(std::string body);
Response no_content();

// The request body as a JSON object: an empty body without a Content-Type is {}; broken JSON or another
// type is a 400. Any Content-Type but application/json is a 415, so a plain cross-site form (which can
// only send form, multipart or text types) never reaches a handler.
nlohmann::json json_body(const Request& request);

// The media type says JSON: "application/json", any case, parameters allowed.
bool is_json_content_type(std::string_view content_type);

// Typed field readers for handler input; a wrong type is a 400 naming the field.
std::optional<std::string> optional_string(const nlohmann::json& body, const char* field);
std::string required_string(const nlohmann::json& body, const char* field, const char* message);

}  // namespace velmo::http
