/*
 * Turns handler results into HTTP responses and request bodies into JSON objects. On the way in,
 * json_body checks the content type before it parses, and the field readers then pick values from
 * the object it returned. Unacceptable input leaves these functions as an exception, not as a
 * return value.
 */
#include "http/json.h"

#include "common/encoding.h"
#include "http/errors.h"

namespace velmo::http {

Response json_response(int status, const nlohmann::json& body) {
    Response response;
    response.status = status;
    response.set("Content-Type", "application/json; charset=utf-8");
    // Compact output with valid UTF-8 left unescaped; the replace handler writes U+FFFD for
    // malformed bytes, where the default one would throw.
    response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

Response json_text_response(std::string body) {
    Response response;
    response.set("Content-Type", "application/json; charset=utf-8");
    response.body = std::move(body);
    return response;
}

Response no_content() {
    Response response;
    response.status = 204;
    return response;
}

bool is_json_content_type(std::string_view content_type) {
    // Without a semicolon find gives npos, and substr keeps the whole value.
    return to_lower_ascii(trim(content_type.substr(0, content_type.find(';')))) == "application/json";
}

nlohmann::json json_body(const Request& request) {
    if (request.body.empty() && !request.has_header("content-type")) return nlohmann::json::object();
    if (!is_json_content_type(request.header("content-type"))) {
        throw ApiError(415, "request/unsupported_media_type", "Ожидается тело запроса в формате JSON.");
    }
    // An empty body gets this far only with a JSON content type; with text/plain it has already
    // met the 415.
    if (request.body.empty()) return nlohmann::json::object();
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) throw errors::invalid_json();
    return body;
}

std::optional<std::string> optional_string(const nlohmann::json& body, const char* field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw errors::invalid_field(field, std::string("Поле «") + field + "» должно быть строкой.");
    return it->get<std::string>();
}

std::string required_string(const nlohmann::json& body, const char* field, const char* message) {
    auto value = optional_string(body, field);
    // An absent field, null and "" fail with the same message; a string of spaces passes.
    if (!value || value->empty()) throw errors::invalid_field(field, message);
    return *value;
}

}  // namespace velmo::http
