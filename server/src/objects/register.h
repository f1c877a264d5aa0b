#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::objects {

// Reads of the register as the client sees its records. Every read takes the company: a row of another
// company is simply not there.
class Register {
  public:
    Register(store::Database& db, std::string company_id) : db_(db), company_(std::move(company_id)) {}

    // Objects in the company's order; `sceneBlueprint` only when asked for.
    nlohmann::json objects(bool with_blueprint);
    std::optional<nlohmann::json> object(const std::string& id);
    bool has_object(const std::string& id);

    // Lifts of one object, or of the whole company (objects in order, then lifts in order).
    nlohmann::json lifts(const std::optional<std::string>& object_id);
    std::optional<nlohmann::json> lift(const std::string& id);
    // The object of a lift of this company.
    std::optional<std::string> lift_object(const std::string& lift_id);
    std::vector<std::string> lift_ids(const std::string& object_id);

    // Rooms of an object without their key sets; one room with them.
    nlohmann::json rooms(const std::string& object_id);
    std::optional<nlohmann::json> room(const std::string& id);
    std::optional<std::string> room_object(const std::string& room_id);
    std::optional<nlohmann::json> key_set(const std::string& id);

    // Pinned mechanics of the given objects (all objects when none are given), in the company's order.
    nlohmann::json assignments(const std::optional<std::vector<std::string>>& object_ids);

  private:
    nlohmann::json object_view(const store::Row& row, bool with_blueprint);
    nlohmann::json room_view(const store::Row& row, bool with_key_sets);
    nlohmann::json key_sets_of(const std::string& room_id);

    store::Database& db_;
    std::string company_;
};

// The LiftRecord of a row selected with kLiftColumns.
nlohmann::json lift_view(const store::Row& row);
inline constexpr const char* kLiftColumns =
    "id, object_id, location, entrance, model_name, factory_number, registration_number, kind, stops_count, "
    "capacity, decommissioned_at, created_at, updated_at";

}  // namespace velmo::objects
