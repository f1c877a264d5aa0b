#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "http/message.h"

namespace velmo::http {

// A refusal with its status, machine code ("area/reason") and a Russian text for people. Handlers throw it;
// the dispatcher turns it into the JSON error body.
class ApiError : public std::runtime_error {
  public:
    ApiError(int status, std::string code, std::string message,
             std::vector<std::pair<std::string, std::string>> extra = {});

    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const std::vector<std::pair<std::string, std::string>>& extra() const { return extra_; }
    // Structured details the client reads from the error's `data` (for example the rows a refusal names).
    const nlohmann::json& data() const { return data_; }
    ApiError& with_data(nlohmann::json data) {
        data_ = std::move(data);
        return *this;
    }

  private:
    int status_;
    std::string code_;
    std::string message_;
    std::vector<std::pair<std::string, std::string>> extra_;
    nlohmann::json data_;
};

// {"code", "error" (the same code, for callers that read that field), "message", extra fields, and
// "data" when the error carries it}. An extra field named "error" replaces the code there with a reason phrase.
Response error_response(int status, const std::string& code, const std::string& message,
                        const std::vector<std::pair<std::string, std::string>>& extra = {});
Response error_response(const ApiError& error);

namespace errors {
ApiError unauthorized();
ApiError token_expired();
ApiError forbidden();
ApiError tenant_suspended();
ApiError not_found(std::string code = "request/not_found", std::string message = "Не найдено.");
ApiError invalid_field(const std::string& field, std::string message);
ApiError invalid_json();
ApiError too_large();
}  // namespace errors

}  // namespace velmo::http
