/*
 * Serves the inspection records over HTTP: listing, completing in batches, creating, voiding and
 * adding a remedy note. A record goes from planned to done and from done to void, and a done
 * record with defects can take one remedy note. The writing handlers check rights and body first,
 * then open a transaction, check the rows, write, read the result back and commit. Announcements
 * follow the commit, so clients that reload see the finished state. In batches all rows are
 * checked before the first one is changed.
 */
#include "inspections/routes.h"

#include <set>
#include <sstream>

#include "common/clock.h"
#include "common/company_time.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/json.h"
#include "inspections/records.h"
#include "objects/access.h"

namespace velmo::inspections {

namespace {

using nlohmann::json;

// Bounds the ids in a query or a body, and is both the default and the largest page size of the
// list.
constexpr std::size_t kMaxIds = 200;

// Blank parts are dropped and spaces trimmed, so "a, b,,c" gives a, b and c. Duplicates are kept,
// which does no harm inside an SQL IN list.
std::vector<std::string> split_ids(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        const std::string id(trim(item));
        if (!id.empty()) out.push_back(id);
    }
    return out;
}

// `ids` of a write body: 1–200 distinct strings, order kept.
std::vector<std::string> body_ids(const json& body) {
    const auto it = body.find("ids");
    if (it == body.end() || !it->is_array() || it->empty()) throw invalid("ids", "must be a non-empty list of ids");
    // Counts the list as sent, before duplicates are removed.
    if (it->size() > kMaxIds) {
        throw refusal(400, "too_many", "too many records per request", "Слишком много записей за один раз");
    }
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& id : *it) {
        if (!id.is_string()) throw invalid("ids", "must be a list of ids");
        // insert reports true only for a value not seen before, so b, a, b gives b, a. Without
        // this a repeated id would appear twice in the answer.
        if (seen.insert(id.get<std::string>()).second) out.push_back(id.get<std::string>());
    }
    return out;
}

// Three gives "?, ?, ?". Zero gives an empty string, so callers add the IN clause only for a
// non-empty list.
std::string placeholders(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += i ? ", ?" : "?";
    return out;
}

// The second announcement is for the maintenance plan, whose months depend on whether inspections
// are done. Pass no periods when the change leaves the status alone.
void announce(Services& services, const std::string& company_id, const std::vector<std::string>& ids,
              const std::set<std::string>& periods) {
    objects::announce(services, company_id, "inspections", {{"ids", ids}});
    if (!periods.empty())
        objects::announce(services, company_id, "maintenance_plan",
                          {{"periods", std::vector<std::string>(periods.begin(), periods.end())}});
}

// Keeps the order of the request, unlike a single IN query. The handlers call it before the
// commit, on the same database object, so it returns what they have just written.
json records_of(store::Database& db, const std::string& company_id, const std::vector<std::string>& ids) {
    json out = json::array();
    for (const auto& id : ids) {
        if (const auto row = find(db, company_id, id)) out.push_back(record_view(*row));
    }
    return out;
}

// Has two modes: a list of ids returns exactly those records, and otherwise filters and paging
// apply. Each condition is added to `where` together with its value in `params`, and the order of
// both must match.
json list(Services& services, const http::Call& call) {
    const auto& who = call.who();
    objects::require_any(services, who, {"inspection.view"});
    const auto query = call.query();
    const auto value = [&](const char* name) {
        const auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    };
    const bool include_voided = value("includeVoided") == "1" || value("includeVoided") == "true";
    std::string where = "company_id = ?";
    std::vector<store::Value> params{who.company_id};
    if (!include_voided) where += " AND status != 'void'";
    // The id makes the order total; without it, rows with equal dates could repeat or go missing
    // between pages.
    const std::string order = " ORDER BY journal_date, planned_date, created_at, id";

    // Given ids switch off the date, object and lift filters and the paging, but voided rows still
    // need includeVoided. Ids that are not found are left out without an error, so the total can
    // be smaller than the number asked for.
    if (const auto ids = split_ids(value("ids")); !ids.empty()) {
        if (ids.size() > kMaxIds) {
            throw refusal(400, "too_many", "too many records per request", "Слишком много записей за один раз");
        }
        where += " AND id IN (" + placeholders(ids.size()) + ")";
        params.insert(params.end(), ids.begin(), ids.end());
        json records = json::array();
        for (const auto& row :
             services.db.query(std::string("SELECT ") + kColumns + " FROM inspections WHERE " + where + order,
                               params)) {
            records.push_back(record_view(row));
        }
        const auto total = records.size();
        return {{"records", std::move(records)}, {"total", total}};
    }

    const std::string from = value("from");
    const std::string to = value("to");
    if (!from.empty() && !is_date(from)) throw invalid("from", "must be YYYY-MM-DD");
    if (!to.empty() && !is_date(to)) throw invalid("to", "must be YYYY-MM-DD");
    // Chooses between the plan month and the journal day. A March row inspected on 2 April is
    // found under March by period, but under April by day.
    const bool by_period = value("byPeriod") == "1" || value("byPeriod") == "true";
    if (!from.empty()) {
        where += by_period ? " AND period >= ?" : " AND journal_date >= ?";
        // Only the month counts in this mode: from 2026-03-15 becomes 2026-03 and takes in the
        // whole of March.
        params.emplace_back(by_period ? from.substr(0, 7) : from);
    }
    if (!to.empty()) {
        where += by_period ? " AND period <= ?" : " AND journal_date <= ?";
        params.emplace_back(by_period ? to.substr(0, 7) : to);
    }
    if (const auto object = value("objectId"); !object.empty()) {
        where += " AND object_id = ?";
        params.emplace_back(object);
    }
    if (const auto lifts = split_ids(value("liftIds")); !lifts.empty()) {
        if (lifts.size() > 1000) throw invalid("liftIds", "at most 1000 lifts");
        where += " AND lift_id IN (" + placeholders(lifts.size()) + ")";
        params.insert(params.end(), lifts.begin(), lifts.end());
    }
    // Reads a whole number from the query within inclusive bounds; an absent or empty value gives
    // the fallback.
    const auto number = [&](const char* name, std::int64_t fallback, std::int64_t low, std::int64_t high) {
        const auto text = value(name);
        if (text.empty()) return fallback;
        std::int64_t parsed = 0;
        try {
            std::size_t used = 0;
            parsed = std::stoll(text, &used);
            // stoll stops at the first character it cannot use: "20x" parses as 20 with two
            // characters used out of three. The exception thrown here joins stoll's own in the
            // catch below, so all of them become one refusal.
            if (used != text.size()) throw std::invalid_argument(name);
        } catch (const std::exception&) {
            throw invalid(name, "must be a number");
        }
        if (parsed < low || parsed > high) throw invalid(name, "out of range");
        return parsed;
    };
    const auto limit = number("limit", static_cast<std::int64_t>(kMaxIds), 1, kMaxIds);
    const auto offset = number("offset", 0, 0, std::int64_t{1} << 40);
    // Counted before the limit and offset are pushed, since this query has no placeholders for
    // them. The total therefore covers all pages.
    const auto total =
        services.db.query_one("SELECT COUNT(*) FROM inspections WHERE " + where, params)->integer(0);
    // Limit first, then offset, as the placeholders stand in the query.
    params.emplace_back(limit);
    params.emplace_back(offset);
    json records = json::array();
    for (const auto& row : services.db.query(
             std::string("SELECT ") + kColumns + " FROM inspections WHERE " + where + order + " LIMIT ? OFFSET ?",
             params)) {
        records.push_back(record_view(row));
    }
    return {{"records", std::move(records)}, {"total", total}};
}

// Completing: any planned row with complete.any; with inspection.update only rows planned for the caller
// or for nobody.
bool may_complete(Services& services, const http::Caller& who, bool& any) {
    // `any` is set whatever the answer, and tells the caller whether the check of each row's
    // inspector can be skipped.
    any = holds(services, who, "inspection.complete.any");
    return any || holds(services, who, "inspection.update");
}

http::ApiError not_yours() {
    return refusal(403, "forbidden", "forbidden: not your inspection", "Нет доступа к этому действию");
}

http::ApiError voided() { return refusal(409, "voided", "record is voided", "Запись аннулирована"); }

}  // namespace

void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/inspections", http::Access::Member,
               [&services](http::Call& call) { return http::json_response(list(services, call)); });

    // Closes up to 200 planned rows with the same result, photos and time. It is all or nothing:
    // one missing, closed, voided or foreign row refuses the whole request.
    router.add("POST", "/inspections/batch/complete", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        bool any = false;
        if (!may_complete(services, who, any)) throw http::errors::forbidden();
        const auto body = http::json_body(call.request);
        const auto ids = body_ids(body);
        const auto closing = read_closing(services, who, body);

        auto tx = services.db.transaction();
        std::set<std::string> periods;
        for (const auto& id : ids) {
            // Read inside the transaction, so the status checked here is the one the update below
            // relies on.
            const auto row = find(services.db, who.company_id, id);
            if (!row) throw not_found();
            const auto status = row->text(9);
            if (status == "done") throw already_closed();
            if (status == "void") throw voided();
            // A row with no inspector may be closed by anyone who holds inspection.update; a row
            // assigned to somebody else needs the wider right.
            if (!any && !row->is_null(14) && row->integer(14) != who.user_id) throw not_yours();
            periods.insert(row->text(8));
        }
        const auto name = user_name(services.db, who.user_id);
        // A separate loop, so that a refusal for the last id comes before the first row has been
        // changed.
        for (const auto& id : ids) close_row(services.db, who.company_id, id, closing, who.user_id, name);
        auto records = records_of(services.db, who.company_id, ids);
        tx.commit();
        announce(services, who.company_id, ids, periods);
        return http::json_response({{"records", std::move(records)}});
    });

    // Records an inspection that has already been made: the row is inserted as planned and closed
    // at once in the same transaction, so nobody else sees the state between.
    auto& create = router.add("POST", "/inspections", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"inspection.create"});
        const auto body = http::json_body(call.request);
        const auto lift_id = http::required_string(body, "liftId", "Выберите лифт");
        const auto object_id = http::optional_string(body, "objectId");
        const auto key = http::optional_string(body, "idempotencyKey");
        if (key && (key->empty() || key->size() > 200)) throw invalid("idempotencyKey", "must be a UUID");
        std::string planned = http::optional_string(body, "plannedDate").value_or("");
        // Today is taken in the company's zone, since the server's date may differ around
        // midnight.
        if (planned.empty()) planned = today(company_zone(services.db, who.company_id));
        if (!is_date(planned)) throw invalid("plannedDate", "must be YYYY-MM-DD");
        const auto closing = read_closing(services, who, body);

        auto tx = services.db.transaction();
        // A resend of a form whose answer was lost: the row it wrote, not a second one.
        if (key) {
            // The key is unique within the company. A repeat answers 200 with the existing record
            // instead of 201, ignores the new body and announces nothing, because nothing was
            // written.
            if (const auto known = services.db.query_one(
                    "SELECT id FROM inspections WHERE company_id = ? AND idempotency_key = ?",
                    {who.company_id, *key})) {
                return http::json_response(200, record_view(*find(services.db, who.company_id, known->text(0))));
            }
        }
        // Only lifts in service are accepted; a decommissioned one gets the same answer as an
        // unknown one.
        const auto lift = lift_snapshot(services.db, who.company_id, lift_id, true);
        if (!lift) throw refusal(404, "unknown_lift", "unknown asset", "Лифт не найден");
        // The object is optional in the request. When given it is only compared, and the stored
        // object comes from the lift.
        if (object_id && !object_id->empty() && *object_id != lift->object_id) {
            throw refusal(400, "object_mismatch", "object mismatch", "Лифт не относится к этому объекту");
        }
        // Not scheduled, so the row stays outside the one-per-month index and can stand beside the
        // plan's own row. The status must be "planned" here, because close_row skips any other.
        NewRow row{new_uuid(), *lift, planned, false, "planned", who.user_id, key};
        const auto id = insert_row(services.db, who.company_id, row, who.user_id);
        close_row(services.db, who.company_id, id, closing, who.user_id, user_name(services.db, who.user_id));
        auto record = record_view(*find(services.db, who.company_id, id));
        tx.commit();
        // The period comes from the planned date, so that is the month announced even if the
        // inspection was made in another.
        announce(services, who.company_id, {id}, {record["period"].get<std::string>()});
        return http::json_response(201, record);
    });
    create.client_id = "idempotencyKey";

    // Annuls done records without deleting them. exported_at is left as it is, which lets the
    // journal show that a row was voided after it had been issued. A voided scheduled row also
    // leaves the unique index, so its lift and month can get a new one.
    router.add("POST", "/inspections/void", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"inspection.void"});
        const auto body = http::json_body(call.request);
        const auto ids = body_ids(body);
        // Trimmed first, so a reason made only of spaces counts as missing.
        const std::string reason(trim(http::optional_string(body, "reason").value_or("")));
        if (reason.empty()) {
            throw refusal(400, "reason_required", "reason is required", "Укажите причину аннулирования");
        }
        if (reason.size() > 1000) throw invalid("reason", "at most 1000 bytes");

        auto tx = services.db.transaction();
        std::set<std::string> periods;
        for (const auto& id : ids) {
            const auto row = find(services.db, who.company_id, id);
            if (!row) throw not_found();
            const auto status = row->text(9);
            if (status == "void") throw voided();
            if (status != "done") {
                throw refusal(409, "not_done", "only done records can be voided",
                              "Аннулировать можно только выполненный осмотр");
            }
            periods.insert(row->text(8));
        }
        // One time and one name for the whole batch, so its rows carry the same stamp.
        const auto now = now_iso();
        const auto name = user_name(services.db, who.user_id);
        for (const auto& id : ids) {
            services.db.execute(
                "UPDATE inspections SET status = 'void', voided_at = ?, voided_by_name = ?, void_reason = ?, "
                "updated_at = ? WHERE company_id = ? AND id = ? AND status = 'done'",
                {now, name, reason, now, who.company_id, id});
        }
        auto records = records_of(services.db, who.company_id, ids);
        tx.commit();
        announce(services, who.company_id, ids, periods);
        return http::json_response({{"records", std::move(records)}});
    });

    // Adds the remedy note to a done record with defects, once. The order of the checks decides
    // which refusal the client sees: existence, ownership, staleness, status, and then the note
    // itself.
    router.add("PATCH", "/inspections/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const bool any = holds(services, who, "inspection.update.any");
        if (!any && !holds(services, who, "inspection.update")) throw http::errors::forbidden();
        const auto body = http::json_body(call.request);
        const std::string note(trim(http::optional_string(body, "remedyNote").value_or("")));
        // Only noted here and judged after the row is read, since the answer depends on the
        // status: a done row reports that it is closed, a planned one that the field cannot be
        // changed.
        bool other_fields = false;
        for (const auto& [field, _] : body.items())
            other_fields = other_fields || (field != "remedyNote" && field != "expectedUpdatedAt");
        const auto expected = http::optional_string(body, "expectedUpdatedAt");

        auto tx = services.db.transaction();
        const auto row = find(services.db, who.company_id, call.param("id"));
        if (!row) throw not_found();
        // Stricter than completing: without the wider right the caller must be the recorded
        // inspector, and a row with no inspector is refused too.
        if (!any && (row->is_null(14) || row->integer(14) != who.user_id)) throw not_yours();
        // Guards against overwriting a change the client has not seen. The value must equal the
        // stored updated_at exactly, and a client that sends none skips the check.
        if (expected && !expected->empty() && *expected != row->text(28)) {
            throw refusal(409, "conflict", "record has changed", "Запись изменилась. Обновите страницу");
        }
        const auto status = row->text(9);
        if (status == "void") throw voided();
        if (other_fields) {
            if (status == "done") throw already_closed();
            throw invalid("remedyNote", "only the remedy note can be changed here");
        }
        if (note.empty()) {
            throw refusal(400, "remedy_required", "remedy note is required", "Опишите, что сделано");
        }
        if (note.size() > 4000) throw invalid("remedyNote", "at most 4000 bytes");
        if (status != "done" || !row->flag(11)) {
            throw refusal(409, "no_defects", "no defects to remedy", "У этого осмотра нет замечаний");
        }
        // A note already present is final; a second one is refused rather than replacing it.
        if (!row->is_null(22)) throw already_closed();
        const auto now = now_iso();
        services.db.execute(
            "UPDATE inspections SET remedy_note = ?, remedy_at = ?, updated_at = ? WHERE company_id = ? AND id = ? "
            "AND remedy_note IS NULL",
            {note, now, now, who.company_id, row->text(0)});
        auto record = record_view(*find(services.db, who.company_id, row->text(0)));
        tx.commit();
        // No periods are passed: the note leaves the status as it was, so the plan has nothing to
        // reload.
        announce(services, who.company_id, {row->text(0)}, {});
        return http::json_response(record);
    });
}

}  // namespace velmo::inspections
