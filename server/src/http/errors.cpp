/*
 * Builds refusals and gives them one JSON shape. error_body lays out the common fields for both
 * error_response overloads, and only the ApiError one can add structured data. The functions in
 * errors return an exception without throwing it, so callers can throw it or pass it straight to
 * error_response.
 */
#include "http/errors.h"

#include <nlohmann/json.hpp>

#include "http/json.h"

namespace velmo::http {

// The base class copies code before the member takes it by move, so what() returns the machine
// code and not the text for people.
ApiError::ApiError(int status, std::string code, std::string message,
                   std::vector<std::pair<std::string, std::string>> extra)
    : std::runtime_error(code),
      status_(status),
      code_(std::move(code)),
      message_(std::move(message)),
      extra_(std::move(extra)) {}

namespace {

nlohmann::json error_body(const std::string& code, const std::string& message,
                          const std::vector<std::pair<std::string, std::string>>& extra) {
    nlohmann::json body = {{"code", code}, {"error", code}, {"message", message}};
    // Extras go in last because they may replace a standard field.
    for (const auto& [name, value] : extra) body[name] = value;
    return body;
}

}  // namespace

Response error_response(int status, const std::string& code, const std::string& message,
                        const std::vector<std::pair<std::string, std::string>>& extra) {
    return json_response(status, error_body(code, message, extra));
}

Response error_response(const ApiError& error) {
    auto body = error_body(error.code(), error.message(), error.extra());
    // Null stands for "no details set", and the key is then left out.
    if (!error.data().is_null()) body["data"] = error.data();
    return json_response(error.status(), body);
}

namespace errors {

ApiError unauthorized() { return {401, "auth/unauthorized", "Требуется вход в систему. Войдите снова."}; }

// Shares status 401 with unauthorized, so a client must tell the two apart by code.
ApiError token_expired() { return {401, "auth/token_expired", "Срок действия входа истек. Войдите снова."}; }

ApiError forbidden() { return {403, "forbidden", "Недостаточно прав для этого действия."}; }

ApiError tenant_suspended() {
    return {403, "tenant_suspended", "Доступ компании приостановлен. Свяжитесь с поддержкой."};
}

ApiError not_found(std::string code, std::string message) {
    return {404, std::move(code), std::move(message)};
}

// The field's name travels as an extra: "name" adds "field": "name" to the body.
ApiError invalid_field(const std::string& field, std::string message) {
    return {400, "request/invalid_field", std::move(message), {{"field", field}}};
}

ApiError invalid_json() { return {400, "request/invalid_json", "Некорректный JSON в теле запроса."}; }

ApiError too_large() { return {413, "request/too_large", "Слишком большой запрос."}; }

}  // namespace errors

}  // namespace velmo::http
