/*
 * Handles the PATCH that edits a maintenance record, saves its report or completes it. The handler
 * opens a transaction, loads the row, and checks visibility, state, expected version and rights
 * before its first UPDATE. read_edit turns the body into an Edit, which is then written column by
 * column, and completion goes through complete_record. The row is read again for the answer, and
 * other clients are told only after the commit. Rows are read by column number, so the numbers
 * here must match the column order that find returns.
 */
#include "common/clock.h"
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

// A key counts as an edit by being present, even with a null value.
constexpr const char* kEditFields[] = {"liftId",      "liftName",    "workType",     "date",
                                       "description", "performerId", "performerName"};

// The row's fields a PATCH may change besides the report, read and checked before anything is written.
struct Edit {
    // An empty optional leaves its column alone. Description and performer can also be cleared, so
    // their flags tell "set to null" from "not sent".
    std::optional<std::string> lift_id, lift_name, object_id, work_type, date, period;
    bool description_set = false;
    std::optional<std::string> description;
    bool performer_set = false;
    std::optional<std::int64_t> performer_id;
    std::optional<std::string> performer_name;
};

// Missing and null look the same here, so callers that must tell them apart check the body
// themselves. The limit is in bytes after trimming: 300 bytes hold 150 Cyrillic letters in UTF-8.
std::optional<std::string> optional_text(const json& body, const char* field, std::size_t limit) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw maintenance::invalid(field, "must be text");
    std::string text(trim(it->get_ref<const std::string&>()));
    if (text.size() > limit) throw maintenance::invalid(field, "at most " + std::to_string(limit) + " bytes");
    return text;
}

// Reads and checks only, so a bad field throws before any column has changed.
Edit read_edit(Services& services, const http::Caller& who, const json& body, const store::Row& row) {
    Edit edit;
    if (const auto lift = optional_text(body, "liftId", 100)) {
        // The lookup is tied to the company, so a lift of another company is reported as unknown.
        const auto found = services.db.query_one(
            "SELECT l.id, l.object_id, l.location, l.model_name FROM lifts l WHERE l.company_id = ? AND l.id "
            "= ?",
            {who.company_id, *lift});
        if (!found) throw maintenance::reason_error(maintenance::ReasonCode::UnknownAsset);
        edit.lift_id = *lift;
        edit.object_id = found->text(1);
        const auto location = found->optional_text(2);
        const auto model = found->optional_text(3);
        // An empty location counts as missing: with location "" and model "A1" the name is "A1".
        edit.lift_name = location && !location->empty() ? *location
                         : model && !model->empty()     ? *model
                                                        : "Лифт";
    }
    // Runs after the lift lookup so that a name sent by the client wins over the derived one. An
    // empty name is ignored.
    if (const auto name = optional_text(body, "liftName", 300); name && !name->empty()) edit.lift_name = name;
    if (const auto type = optional_text(body, "workType", 100)) {
        if (type->empty()) throw maintenance::invalid("workType", "must not be empty");
        edit.work_type = type;
    }
    // Tests for the key itself, so a null date is refused instead of being passed over.
    if (body.contains("date")) {
        const auto date = optional_text(body, "date", 10);
        if (!date || !maintenance::day_of(*date)) throw maintenance::invalid("date", "must be YYYY-MM-DD");
        // For "2024-03-15" the month taken below is "2024-03".
        edit.date = date;
        // Rows of the plan keep their plan month; the others follow their date.
        if (row.is_null(6)) edit.period = date->substr(0, 7);
    }
    if (body.contains("description")) {
        edit.description_set = true;
        edit.description = optional_text(body, "description", 20000);
        // Blank text and null both clear the description.
        if (edit.description && edit.description->empty()) edit.description.reset();
    }
    if (const auto it = body.find("performerId"); it != body.end()) {
        // Set before the null check: a null performerId clears the stored id and name together.
        edit.performer_set = true;
        if (!it->is_null()) {
            std::optional<std::int64_t> id;
            // The id may come as a number or as text. Any other type leaves it empty and ends in
            // the same UnknownMechanic error as an unknown member.
            if (it->is_number_integer()) id = it->get<std::int64_t>();
            if (it->is_string()) id = maintenance::user_id_value(it->get<std::string>());
            const auto name = id ? member_name(services.db, who.company_id, *id) : std::string();
            if (name.empty()) throw maintenance::reason_error(maintenance::ReasonCode::UnknownMechanic);
            edit.performer_id = id;
            edit.performer_name = optional_text(body, "performerName", 300).value_or(name);
            if (edit.performer_name->empty()) edit.performer_name = name;
        }
    }
    return edit;
}

// Who may write the report of a row (and complete it).
bool may_report(Services& services, const http::Caller& who, const store::Row& row) {
    const bool completed = row.text(9) == "completed";
    if (holds(services, who, "maintenance.update.any")) return true;
    if (!completed && holds(services, who, "maintenance.complete.any")) return true;
    // Once a performer is assigned, the wider rights above having failed, only that person passes.
    // The plain maintenance.update right counts only for an open row without a performer.
    if (!row.is_null(10)) return row.integer(10) == who.user_id;
    return !completed && holds(services, who, "maintenance.update");
}

}  // namespace

void add_write_routes(http::Router& router, Services& services) {
    router.add("PATCH", "/maintenance/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto body = http::json_body(call.request);
        const auto& id = call.param("id");
        // Opened before the row is read, so the checks, the writes and the final read belong to
        // one transaction.
        auto tx = services.db.transaction();
        const auto row = find(services.db, who.company_id, id);
        if (!row) throw not_found();
        // Someone who cannot see the row learns nothing of it.
        if (!sees_all(services, who) && row->integer(10) != who.user_id &&
            !(row->is_null(10) && row->integer(21) == who.user_id)) {
            throw not_found();
        }
        std::optional<std::string> status;
        if (const auto it = body.find("status"); it != body.end() && !it->is_null()) {
            if (!it->is_string() || (*it != "completed" && *it != "planned"))
                throw maintenance::invalid("status", "must be completed or planned");
            status = it->get<std::string>();
        }
        bool edits = false;
        for (const char* field : kEditFields) edits = edits || body.contains(field);
        // Any status counts as a report, "planned" included, and so needs the right to report.
        const bool reports = body.contains("report") || body.contains("reportMediaUrls") || status;

        const auto current = row->text(9);
        if (current == "voided") throw refusal(409, "voided", "record is voided", "Запись аннулирована");
        if (!row->is_null(25)) throw refusal(409, "voided", "record is voided (deleted)", "Запись удалена");
        if (current == "completed") {
            // Must come before the reports test below, which a status also triggers and which
            // would answer "already_closed" instead.
            if (status == "planned") {
                throw refusal(409, "cannot_reopen", "completed record cannot return to planned",
                              "Закрытую запись нельзя вернуть в план — только аннулировать");
            }
            if (edits) {
                throw refusal(409, "only_planned", "only a planned record can be edited",
                              "Править можно только запланированную запись");
            }
            if (reports) {
                throw refusal(409, "already_closed", "record already closed",
                              "Запись уже закрыта — заполненную строку не переписывают");
            }
        }
        // The version check is optional: a client that sends no expectedUpdatedAt overwrites
        // whatever is there.
        if (const auto expected = http::optional_string(body, "expectedUpdatedAt");
            expected && *expected != row->text(24)) {
            throw refusal(409, "conflict", "record has changed", "Запись изменилась. Обновите и повторите.");
        }
        const auto forbidden = [] {
            return refusal(403, "forbidden", "forbidden: not your record", "Нет доступа к этому разделу");
        };
        // A body with both a report and field edits must pass this check and the one for edits.
        if (reports && !may_report(services, who, *row)) throw forbidden();
        Edit edit;
        if (edits) {
            if (!holds(services, who, "maintenance.update.any")) throw forbidden();
            edit = read_edit(services, who, body, *row);
            // Sending back the current performer is not an assignment: on a row held by user 7,
            // performerId 7 passes without maintenance.assign, while 8 or null needs it.
            if (edit.performer_set && !holds(services, who, "maintenance.assign") &&
                edit.performer_id != (row->is_null(10) ? std::nullopt : std::optional(row->integer(10)))) {
                throw forbidden();
            }
        }
        const auto report = read_report(services, who, body);

        const auto now = now_iso();
        // The column name is joined into the SQL text, so pass only literals; values are bound.
        // Each call stamps the same updated_at.
        const auto set = [&](const char* column, store::Value value) {
            services.db.execute(std::string("UPDATE maintenance_records SET ") + column +
                                    " = ?, updated_at = ? WHERE company_id = ? AND id = ?",
                                {std::move(value), now, who.company_id, id});
        };
        const auto text = [](const std::optional<std::string>& v) {
            return v ? store::Value(*v) : store::Value(nullptr);
        };
        // The object is written with the lift, so the row cannot point at a lift in one house and
        // the object of another.
        if (edit.lift_id) {
            set("lift_id", *edit.lift_id);
            set("object_id", *edit.object_id);
        }
        if (edit.lift_name) set("lift_name", *edit.lift_name);
        if (edit.work_type) set("work_type", *edit.work_type);
        if (edit.date) set("date", *edit.date);
        if (edit.period) set("period", *edit.period);
        if (edit.description_set) set("description", text(edit.description));
        if (edit.performer_set) {
            set("performer_id", edit.performer_id ? store::Value(*edit.performer_id) : store::Value(nullptr));
            set("performer_name", text(edit.performer_name));
        }
        if (status == "completed") {
            // Runs after the field edits and takes the report with it, which is why the report
            // columns are written separately only in the other branch.
            complete_record(services.db, who.company_id, id, report, who.user_id);
        } else {
            // A report that was not sent stays as it is, while an empty one is stored as null.
            if (report.text)
                set("report", report.text->empty() ? store::Value(nullptr) : store::Value(*report.text));
            if (report.media) set("report_media", json(*report.media).dump());
        }
        // Picks up the new updated_at, which the client can send as expectedUpdatedAt next time.
        const auto after = *find(services.db, who.company_id, id);
        tx.commit();
        // Announced after the commit, so a client that reloads at once finds the saved row.
        objects::announce(services, who.company_id, "maintenance_records", {{"ids", {id}}});
        // Saving only a report leaves the plan alone, so no plan message is sent for it.
        if (status == "completed" || edits) {
            objects::announce(services, who.company_id, "maintenance_plan", {{"period", after.text(8)}});
        }
        return http::json_response(record_view(after));
    });
}

}  // namespace velmo::maintenance_records
