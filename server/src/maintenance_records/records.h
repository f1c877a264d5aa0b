#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services.h"
#include "http/errors.h"
#include "http/router.h"
#include "maintenance/plan.h"
#include "store/database.h"

namespace velmo::maintenance_records {

// The columns every read selects, in the order record_view expects (deleted_at is column 25).
extern const char* const kColumns;
// The work types that count as the plan's maintenance of a month, as an SQL list of literals.
extern const char* const kMaintenanceKindsSql;

nlohmann::json record_view(const store::Row& row);
std::optional<store::Row> find(store::Database& db, const std::string& company_id, const std::string& id);

// The work type written into records for a plan kind ("to-1" -> "Maintenance-1", …).
std::string work_type_of(const std::string& plan_slug);

// A new row; returns its id.
struct NewRecord {
    std::string id;
    std::string lift_id;
    std::string lift_name;
    std::string object_id;
    std::string work_type;
    std::optional<std::string> plan_slug;
    std::string date;
    std::string period;
    std::string status = "planned";
    std::optional<std::int64_t> performer_id;
    std::optional<std::string> description;
    std::optional<std::string> creator_name;  // none for rows the plan makes
};
std::string insert_record(store::Database& db, const std::string& company_id, const NewRecord& row,
                          std::optional<std::int64_t> created_by);
// The row of a plan's work of `period`, dated on the work's day and done by `performer`; the caller
// adds the description and who wrote it.
NewRecord planned_row(const maintenance::Work& work, const std::string& period, std::int64_t performer);

// What a completion writes besides the status.
struct Report {
    std::optional<std::string> text;  // kept as it is when not given
    std::optional<std::vector<std::string>> media;
};
// Completes a planned row: `signedAt` now, the caller as performer when it has none.
void complete_record(store::Database& db, const std::string& company_id, const std::string& id,
                     const Report& report, std::int64_t user_id);

// The report fields of a body: `report` (trimmed, "" = null) and `reportMediaUrls` (the company's file
// keys). Absent fields stay absent.
Report read_report(Services& services, const http::Caller& who, const nlohmann::json& body);

std::string member_name(store::Database& db, const std::string& company_id, std::int64_t user_id);
bool holds(Services& services, const http::Caller& caller, const char* right);
// Sees and completes every visit and record, not only their own.
bool sees_all(Services& services, const http::Caller& caller);

http::ApiError refusal(int status, const std::string& reason, const std::string& phrase,
                       const std::string& message);
http::ApiError not_found();

}  // namespace velmo::maintenance_records
