/*
 * Builds the inspection journal of a company as a PDF and registers the POST route that serves it.
 * The request body becomes a Filter, the matching done and void rows are read in journal order,
 * and each passes through record_view and then journal_row to become a line of the document.
 * Rendering comes before any write. A real export then stamps exported_at on the rows that had
 * none and announces them, while a preview changes nothing. That stamp is later compared with the
 * voiding time to mark rows annulled after issue.
 */
#include "common/clock.h"
#include "common/company_time.h"
#include "http/json.h"
#include "http/url.h"
#include "inspections/records.h"
#include "inspections/routes.h"
#include "journals/kinds.h"
#include "journals/signatories.h"
#include "objects/access.h"

namespace velmo::inspections {

namespace {

using nlohmann::json;

// "2026-03-05" -> "05.03.2026".
std::string russian_date(const std::string& date) {
    // Text too short to be a date comes back unchanged, so an empty value stays empty and substr
    // is never asked to start past the end.
    if (date.size() < 10) return date;
    return date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4);
}

// A missing field, null and an empty string all give "", which the caller reads as an open end of
// the period. Anything else must be a valid date string, or the request is refused.
std::string bound(const json& body, const char* field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return "";
    if (!it->is_string()) throw invalid(field, "must be YYYY-MM-DD");
    const auto text = it->get<std::string>();
    if (!text.empty() && !is_date(text)) throw invalid(field, "must be YYYY-MM-DD");
    return text;
}

// The two members grow together: each "?" added to `where` needs its value pushed to `params` in
// the same order. The initial text already holds one "?", so the company id must be the first
// value.
struct Filter {
    std::string where = "company_id = ?";
    std::vector<store::Value> params;
};

// Expects a record_view object with `journalDate` added, since the const lookup below needs each
// key to exist. `number` is the line's place in this document, not the record's short number, and
// the void date arrives already converted to the company's local day.
journals::Row journal_row(const json& record, std::size_t number, const std::string& zone_date_of_void) {
    const auto text = [&](const char* field) {
        return record[field].is_string() ? record[field].get<std::string>() : std::string();
    };
    std::string lift = text("liftName");
    if (!text("registrationNumber").empty()) lift += ", рег. № " + text("registrationNumber");
    std::string first = std::to_string(number);
    if (!text("paperNumber").empty()) first += "\n(по книге № " + text("paperNumber") + ")";
    journals::Row row;
    // The cells are positional and must stay in the order of the headings from journals::columns.
    row.cells = {first,
                 russian_date(text("journalDate")),
                 text("objectAddress"),
                 lift,
                 (record["hasDefects"] == true ? "Выявлены неисправности: " : "") + text("result"),
                 text("remedyNote"),
                 text("inspectorName"),
                 text("signedByName")};
    // A voided row keeps its cells and its place in the journal; the note adds when, by whom and
    // why it was annulled.
    if (record["status"] == "void") {
        row.voided = true;
        row.void_note = "Аннулировано " + russian_date(zone_date_of_void) + ", " + text("voidedByName") +
                        ". Причина: " + text("voidReason");
        // Both stamps are written from now_iso, so they are compared as text. An empty exportedAt
        // means the row had not been issued before this document, and no remark is added.
        if (!text("exportedAt").empty() && text("exportedAt") < text("voidedAt"))
            row.void_note += ". Строка аннулирована после выдачи документа";
    }
    return row;
}

}  // namespace

void add_export_routes(http::Router& router, Services& services) {
    router.add("POST", "/inspections/export", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto query = call.query();
        // Only "1" and "true" ask for a preview. It can be opened with either of two rights, while
        // a real export needs inspection.export because it marks the rows as issued.
        const auto preview_it = query.find("preview");
        const bool preview = preview_it != query.end() && (preview_it->second == "1" || preview_it->second == "true");
        if (preview) {
            objects::require_any(services, who, {"inspection.export", "journals.preview"});
        } else {
            objects::require_any(services, who, {"inspection.export"});
        }
        const auto body = http::json_body(call.request);
        const auto from = bound(body, "from");
        const auto to = bound(body, "to");
        // Dates written as YYYY-MM-DD sort as text in calendar order. Equal bounds are allowed and
        // select that single day, as both ends are inclusive.
        if (!from.empty() && !to.empty() && from > to) throw invalid("from/to", "start after end");
        const auto object = http::optional_string(body, "objectId").value_or("");
        std::vector<std::string> lifts;
        // Missing, null and an empty list all mean no restriction by lift. The size limit also
        // bounds the number of placeholders in the query.
        if (const auto it = body.find("liftIds"); it != body.end() && !it->is_null()) {
            if (!it->is_array() || it->size() > 1000) throw invalid("liftIds", "must be a list of ids");
            for (const auto& id : *it) {
                if (!id.is_string()) throw invalid("liftIds", "must be a list of ids");
                lifts.push_back(id.get<std::string>());
            }
        }
        const auto number = http::optional_string(body, "journalNumber").value_or("");

        Filter filter;
        filter.params.emplace_back(who.company_id);
        if (!from.empty()) {
            filter.where += " AND journal_date >= ?";
            filter.params.emplace_back(from);
        }
        if (!to.empty()) {
            filter.where += " AND journal_date <= ?";
            filter.params.emplace_back(to);
        }
        if (!object.empty()) {
            filter.where += " AND object_id = ?";
            filter.params.emplace_back(object);
        }
        if (!lifts.empty()) {
            filter.where += " AND lift_id IN (";
            // Writes one placeholder for each lift, so three lifts give "?, ?, ?"; the ids
            // themselves travel as parameters.
            for (std::size_t i = 0; i < lifts.size(); ++i) filter.where += i ? ", ?" : "?";
            filter.where += ")";
            filter.params.insert(filter.params.end(), lifts.begin(), lifts.end());
        }
        // Line numbers follow this order, so the id closes it as a tie-breaker and rows with equal
        // dates and creation times keep their places between exports.
        const auto rows = services.db.query(std::string("SELECT ") + kColumns + " FROM inspections WHERE " +
                                                filter.where +
                                                " AND status IN ('done', 'void') ORDER BY journal_date, "
                                                "planned_date, created_at, id",
                                            filter.params);
        if (rows.empty()) {
            // The status is a literal, so the same filter text and parameters serve both queries.
            // This one only decides which 404 explains the empty result.
            if (services.db.query_one("SELECT 1 FROM inspections WHERE " + filter.where + " AND status = 'planned'",
                                      filter.params)) {
                throw refusal(404, "planned_only", "planned only: no performed records in the period",
                              "Выполненных записей за период нет. Плановые попадут в журнал после выполнения");
            }
            throw refusal(404, "no_records", "no records in the period", "За выбранный период записей нет");
        }

        const auto& zone = company_zone(services.db, who.company_id);
        journals::Document document;
        document.title = journals::title(journals::Kind::Inspections);
        document.columns = journals::columns(journals::Kind::Inspections);
        document.preview = preview;
        if (const auto company = services.db.query_one("SELECT name FROM companies WHERE id = ?", {who.company_id}))
            document.heading.push_back("Организация: " + company->text(0));
        document.heading.push_back("Период: " + (from.empty() ? std::string("с начала записей") : "с " + russian_date(from)) +
                                   " " + (to.empty() ? std::string("по настоящее время") : "по " + russian_date(to)));
        document.heading.push_back("Номер журнала: " + (number.empty() ? std::string("не указан") : number));
        if (!object.empty()) {
            // An empty address counts as absent, so the object's title is printed in its place. If
            // the object isn't found in the company, the heading line is left out.
            if (const auto row = services.db.query_one(
                    "SELECT COALESCE(NULLIF(address, ''), title) FROM objects WHERE company_id = ? AND id = ?",
                    {who.company_id, object}))
                document.heading.push_back("Объект: " + row->text(0));
        }
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto record = record_view(rows[i]);
            // journal_date is the last of kColumns and record_view does not return it, so it is
            // added here for journal_row.
            record["journalDate"] = rows[i].text(29);
            // The stored instant is turned into the company's day: 22:30 UTC on 5 March is 6 March
            // in a UTC+3 zone.
            const auto voided_day =
                record["voidedAt"].is_string()
                    ? local_date_of(zone, record["voidedAt"].get<std::string>()).value_or("")
                    : std::string();
            document.rows.push_back(journal_row(record, i + 1, voided_day));
            // Collects only rows without an export stamp, so a repeated export neither moves the
            // first issue time nor announces those rows again.
            if (record["exportedAt"].is_null()) ids.push_back(rows[i].text(0));
        }
        document.signatories = journals::signatories(services.db, who.company_id);
        http::Response response;
        // Rendering precedes the update, so an exception here leaves the rows unmarked.
        response.body = journals::render_pdf(document);

        // Printing makes it an issued document: the rows remember the first time.
        if (!preview && !ids.empty()) {
            auto tx = services.db.transaction();
            const auto now = now_iso();
            for (const auto& id : ids) {
                // The IS NULL condition repeats the earlier check, because another export may have
                // stamped the row since it was read; the earlier time then stays.
                services.db.execute(
                    "UPDATE inspections SET exported_at = ? WHERE company_id = ? AND id = ? AND exported_at IS NULL",
                    {now, who.company_id, id});
            }
            tx.commit();
            // Announced after the commit, so a client that reloads at once can already read the
            // stamps.
            objects::announce(services, who.company_id, "inspections", {{"ids", ids}});
        }
        response.set("Content-Type", "application/pdf");
        response.set("Content-Disposition", "attachment; filename*=UTF-8''" +
                                                http::percent_encode(journals::file_name(journals::Kind::Inspections)));
        // The same request can give a different document once rows are added or voided, so the
        // reply must not be cached.
        response.set("Cache-Control", "no-store");
        return response;
    });
}

}  // namespace velmo::inspections
