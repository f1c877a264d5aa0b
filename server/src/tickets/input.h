#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services.h"

namespace velmo::tickets {

// The kinds the server accepts, and the four the cabinet may create.
bool known_kind(std::string_view kind);
bool creatable_kind(std::string_view kind);
bool incident_kind(std::string_view kind);
bool known_status(std::string_view status);
bool is_uuid(std::string_view text);

// Checks of request fields against the company's own register, people and files. Each throws a 400
// naming the field.
class Input {
  public:
    Input(Services& services, std::string company_id) : services_(services), company_id_(std::move(company_id)) {}

    struct Object {
        std::string id;
        std::string title;
    };
    struct Lift {
        std::string id;
        std::optional<std::string> name, number, entrance;
    };
    struct Person {
        std::int64_t id;
        std::string name;
    };

    Object object(const std::string& id);
    Lift lift(const std::string& object_id, const std::string& id);  // 400 when it is not the object's
    std::optional<Lift> find_lift(const std::string& object_id, const std::string& id);
    // null, "" → nothing; a number or a string of digits naming an active member.
    std::optional<Person> mechanic(const nlohmann::json& body, const char* field);
    // A list of file keys or "/api/v1/files/KEY" addresses, each a stored file of the company.
    std::vector<std::string> file_keys(const nlohmann::json& body, const char* field);

  private:
    Services& services_;
    std::string company_id_;
};

// An ISO instant field: absent → nothing, null or "" → null, else the instant in the stored form.
std::optional<std::optional<std::string>> instant_field(const nlohmann::json& body, const char* field);
// Text kept as sent (inner blank lines matter), at most `max` characters; null → "".
std::optional<std::string> plain_text(const nlohmann::json& body, const char* field, std::size_t max);

}  // namespace velmo::tickets
