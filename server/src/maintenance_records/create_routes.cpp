/*
 * Adds the route that writes one maintenance record by hand from a JSON body. The handler checks
 * the caller's right, validates the fields, then looks up the lift and the performer inside the
 * caller's company before anything is written. The insert, an optional performer name and the
 * completion of work dated today or earlier share one transaction. Announcements go out after the
 * commit, so listeners are told of a row that is already stored.
 */
#include "common/company_time.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/json.h"
#include "maintenance/cycle.h"
#include "maintenance/errors.h"
#include "maintenance/people.h"
#include "maintenance_records/records.h"
#include "maintenance_records/routes.h"
#include "objects/access.h"

namespace velmo::maintenance_records {

namespace {

using nlohmann::json;

// A missing or null field gives nullopt, but a text of blanks comes back as an empty string, so
// callers that need a value test for both. The limit is checked after trimming and counts bytes: a
// limit of 100 holds 50 Cyrillic letters in UTF-8.
std::optional<std::string> text_field(const json& body, const char* field, std::size_t limit) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw maintenance::invalid(field, "must be text");
    std::string text(trim(it->get_ref<const std::string&>()));
    if (text.size() > limit) throw maintenance::invalid(field, "at most " + std::to_string(limit) + " bytes");
    return text;
}

// Absent means "not chosen" and leaves the default to the caller. A value that is present but
// unusable, such as 5.5, true or a text that user_id_value rejects, falls through to the throw
// instead of silently becoming the default.
std::optional<std::int64_t> performer_of(const json& body) {
    const auto it = body.find("performerId");
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        if (const auto id = maintenance::user_id_value(it->get<std::string>())) return id;
    }
    throw maintenance::reason_error(maintenance::ReasonCode::UnknownMechanic);
}

}  // namespace

void add_create_routes(http::Router& router, Services& services) {
    // Work done outside the plan (a repair, a call-out, a statutory check) is written by hand.
    router.add("POST", "/maintenance", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        if (!holds(services, who, "maintenance.create"))
            throw refusal(403, "forbidden", "forbidden: no right to create records", "Нет доступа к этому разделу");
        const auto body = http::json_body(call.request);

        const auto lift_id = text_field(body, "liftId", 100);
        if (!lift_id || lift_id->empty()) throw maintenance::invalid("liftId", "a lift is required");
        // The company and decommissioned_at conditions make a lift of another company or a retired
        // one look the same as an unknown id.
        const auto lift = services.db.query_one(
            "SELECT object_id, location, model_name FROM lifts WHERE company_id = ? AND id = ? AND "
            "decommissioned_at IS NULL",
            {who.company_id, *lift_id});
        if (!lift) throw maintenance::reason_error(maintenance::ReasonCode::UnknownAsset);
        const auto work_type = text_field(body, "workType", 100);
        if (!work_type || work_type->empty()) throw maintenance::invalid("workType", "must not be empty");
        const auto date = text_field(body, "date", 10);
        if (!date || !maintenance::day_of(*date)) throw maintenance::invalid("date", "must be YYYY-MM-DD");
        auto description = text_field(body, "description", 20000);
        if (description && description->empty()) description.reset();

        // Without a performerId the caller is the performer. Naming oneself needs no extra right;
        // naming someone else needs maintenance.assign.
        const auto performer = performer_of(body).value_or(who.user_id);
        if (performer != who.user_id && !holds(services, who, "maintenance.assign")) {
            throw refusal(403, "forbidden", "forbidden: choosing a performer needs maintenance.assign",
                          "Нет доступа к этому разделу");
        }
        // An empty name is how a performer who is not found in this company shows up here.
        const auto member = member_name(services.db, who.company_id, performer);
        if (member.empty()) throw maintenance::reason_error(maintenance::ReasonCode::UnknownMechanic);

        NewRecord row;
        row.id = new_uuid();
        row.lift_id = *lift_id;
        const auto location = lift->optional_text(1);
        const auto model = lift->optional_text(2);
        // Falls back from location to model to a fixed word, so an empty location with model "X1"
        // gives "X1". A non-empty liftName in the body then overrides the result.
        row.lift_name = location && !location->empty() ? *location : model && !model->empty() ? *model : "Лифт";
        if (const auto name = text_field(body, "liftName", 300); name && !name->empty()) row.lift_name = *name;
        row.object_id = lift->text(0);
        row.work_type = *work_type;
        row.date = *date;
        // The month part of the date: "2024-03-15" gives "2024-03".
        row.period = date->substr(0, 7);
        row.performer_id = performer;
        row.description = description;
        row.creator_name = member_name(services.db, who.company_id, who.user_id);
        const auto performer_name = text_field(body, "performerName", 300);

        auto tx = services.db.transaction();
        insert_record(services.db, who.company_id, row, who.user_id);
        // Runs after the insert because it updates that row by id. It replaces the stored name
        // alone; performer_id keeps pointing at the checked member.
        if (performer_name && !performer_name->empty()) {
            services.db.execute("UPDATE maintenance_records SET performer_name = ? WHERE company_id = ? AND id = ?",
                                {*performer_name, who.company_id, row.id});
        }
        // Work of today or earlier is recorded after it was done; a later date is still to be done.
        const bool done = *date <= today(company_zone(services.db, who.company_id));
        if (done) complete_record(services.db, who.company_id, row.id, {}, performer);
        // Read back inside the transaction so the response shows the row after the name change and
        // the completion, not the values that were sent in.
        const auto record = *find(services.db, who.company_id, row.id);
        tx.commit();
        objects::announce(services, who.company_id, "maintenance_records", {{"ids", {row.id}}});
        if (done) objects::announce(services, who.company_id, "maintenance_plan", {{"period", row.period}});
        return http::json_response(201, record_view(record));
    });
}

}  // namespace velmo::maintenance_records
