#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services.h"
#include "http/errors.h"
#include "http/router.h"
#include "store/database.h"

namespace velmo::inspections {

// The columns every read selects, in the order record_view expects.
extern const char* const kColumns;

nlohmann::json record_view(const store::Row& row);
std::optional<store::Row> find(store::Database& db, const std::string& company_id, const std::string& id);

// The lift as the row keeps it.
struct LiftSnapshot {
    std::string lift_id;
    std::string lift_name;
    std::optional<std::string> registration;
    std::string object_id;
    std::optional<std::string> object_address;
};
// A lift of the company (decommissioned ones too when `in_service_only` is false).
std::optional<LiftSnapshot> lift_snapshot(store::Database& db, const std::string& company_id,
                                          const std::string& lift_id, bool in_service_only);

// What a closing request carries, checked before anything is written.
struct Closing {
    std::string result;
    bool has_defects = false;
    std::vector<std::string> photos;  // the company's file keys
    std::string inspected_at;         // ISO instant
    std::optional<std::string> maintenance_id;
};
Closing read_closing(Services& services, const http::Caller& who, const nlohmann::json& body);

// A new row; returns its id. `planned` rows carry no closing.
struct NewRow {
    std::string id;
    LiftSnapshot lift;
    std::string planned_date;
    bool scheduled = false;
    std::string status;  // "planned" | "done"
    std::optional<std::int64_t> inspector_id;
    std::optional<std::string> idempotency_key;
};
std::string insert_row(store::Database& db, const std::string& company_id, const NewRow& row,
                       std::int64_t created_by);
// Closes a planned row (or the row just written) with what the caller filled in.
void close_row(store::Database& db, const std::string& company_id, const std::string& id,
               const Closing& closing, std::int64_t user_id, const std::string& user_name);

std::string user_name(store::Database& db, std::int64_t user_id);
bool holds(Services& services, const http::Caller& caller, const char* right);

// The area's refusals, with the English phrase the client's error helper looks for.
http::ApiError refusal(int status, const std::string& reason, const std::string& phrase,
                       const std::string& message);
http::ApiError not_found();
http::ApiError already_closed();
http::ApiError invalid(const std::string& field, const std::string& reason);

}  // namespace velmo::inspections
