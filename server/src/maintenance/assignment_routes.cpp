/*
 * Serves the pins that tie an object to its mechanic: one route lists them, the other sets or
 * clears the pin of a single object. Both take the company from the signed-in caller, not from the
 * request, so ids are looked up within that company. A change is checked, stored in one
 * transaction and then announced.
 */
#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/encoding.h"
#include "http/json.h"
#include "maintenance/errors.h"
#include "maintenance/people.h"
#include "maintenance/routes.h"
#include "objects/access.h"
#include "objects/register.h"

namespace velmo::maintenance {

namespace {

// Splits the comma-separated objectIds, trimming blanks and skipping empty parts: "a, ,b," gives
// "a" and "b". A missing parameter gives nullopt, while a present but empty one gives an empty
// list, so the two stay distinguishable.
std::optional<std::vector<std::string>> object_ids_query(const http::Call& call) {
    const auto query = call.query();
    const auto it = query.find("objectIds");
    if (it == query.end()) return std::nullopt;
    std::vector<std::string> ids;
    std::string_view rest = it->second;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view id = trim(rest.substr(0, comma));
        if (!id.empty()) ids.emplace_back(id);
        // npos + 1 would wrap to 0 and remove nothing, so the last part has to leave the loop
        // here.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return ids;
}

}  // namespace

void add_assignment_routes(http::Router& router, Services& services) {
    // The lift card and the catalogue read the pins too, so the register's readers may.
    router.add("GET", "/maintenance/assignment", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"objects.list", "maintenance.plan", "maintenance.assign"});
        return http::json_response(
            {{"objects",
              objects::Register(services.db, who.company_id).assignments(object_ids_query(call))}});
    });

    // {mechanicId: id | null}: the object's one pinned mechanic, or nobody.
    router.add(
        "PUT", "/maintenance/assignment/objects/{id}", http::Access::Member, [&services](http::Call& call) {
            const auto& who = call.who();
            objects::require_any(services, who, {"maintenance.assign"});
            const auto body = http::json_body(call.request);
            const auto field = body.find("mechanicId");
            // A missing field is an error rather than an unpin, so an incomplete body cannot clear
            // a pin by accident.
            if (field == body.end()) throw invalid("mechanicId", "is required (null unpins)");
            std::optional<std::int64_t> mechanic;
            if (!field->is_null()) {
                // The id may come as a number or as text. Other types, such as 7.5 or true, leave
                // `mechanic` empty and are refused below as an unknown mechanic.
                if (field->is_number_integer()) mechanic = field->get<std::int64_t>();
                if (field->is_string()) mechanic = user_id_value(field->get<std::string>());
                if (!mechanic || !is_performer(services.db, who.company_id, *mechanic)) {
                    throw reason_error(ReasonCode::UnknownMechanic);
                }
            }
            const std::string object = call.param("id");
            auto tx = services.db.transaction();
            // Checked before the first write, so an unknown object leaves the table as it was.
            if (!objects::Register(services.db, who.company_id).has_object(object)) {
                throw reason_error(ReasonCode::UnknownObject);
            }
            // Removes whatever pins the object has, which is the whole job for null. With an id,
            // the insert below then leaves exactly one row, so repeating the same request does not
            // pile up duplicates.
            services.db.execute("DELETE FROM object_mechanics WHERE company_id = ? AND object_id = ?",
                                {who.company_id, object});
            if (mechanic) {
                services.db.execute(
                    "INSERT INTO object_mechanics (company_id, object_id, user_id, is_primary, created_at) "
                    "VALUES "
                    "(?, ?, ?, 1, ?)",
                    {who.company_id, object, *mechanic, now_iso()});
            }
            tx.commit();
            // Sent after the commit, so nobody hears of a pin that is not stored yet. It also goes
            // out when the request changed nothing, such as unpinning an object without a pin.
            objects::announce(services, who.company_id, "maintenance_assignment", {{"objectId", object}});
            return http::no_content();
        });
}

}  // namespace velmo::maintenance
