/*
 * Exports the maintenance journal of a company as a PDF, or as a preview of it. The request is
 * reduced to a checked scope, which becomes an SQL condition shared by the main query and by the
 * search for planned work. Rows that are no longer planned are filtered by work group, numbered
 * and turned into journal lines, then rendered under a heading with the signatories. When nothing
 * is left to print, the planned work decides which of two 404 answers the caller gets.
 */
#include <algorithm>
#include <map>
#include <set>

#include "common/company_time.h"
#include "common/encoding.h"
#include "http/json.h"
#include "http/url.h"
#include "journals/kinds.h"
#include "journals/signatories.h"
#include "maintenance/cycle.h"
#include "maintenance/errors.h"
#include "maintenance/plan.h"
#include "maintenance_records/journal_text.h"
#include "maintenance_records/records.h"
#include "maintenance_records/routes.h"
#include "objects/access.h"

namespace velmo::maintenance_records {

namespace {

using nlohmann::json;

// Longer numbers are cut: the number is a short label on the title and in the file name.
constexpr std::size_t kNumberLimit = 40;

// Returns an empty string for an open end of the period. The length check matters because dates
// are compared as text, here and in SQL, and that order is right only when they share the fixed
// YYYY-MM-DD shape.
std::string bound(const json& body, const char* field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return "";
    if (!it->is_string()) throw maintenance::invalid(field, "must be YYYY-MM-DD");
    const auto text = it->get<std::string>();
    if (!text.empty() && (text.size() != 10 || !maintenance::day_of(text)))
        throw maintenance::invalid(field, "must be YYYY-MM-DD");
    return text;
}

// A missing field and an empty list give the same empty result, which the callers read as "no
// restriction". The limit is on the number of items, not on their length.
std::vector<std::string> strings(const json& body, const char* field, std::size_t limit) {
    std::vector<std::string> out;
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return out;
    if (!it->is_array() || it->size() > limit) throw maintenance::invalid(field, "must be a list");
    for (const auto& item : *it) {
        if (!item.is_string()) throw maintenance::invalid(field, "must be a list of texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// The scope of one export after validation. An empty from, to, object or lifts leaves that side
// unrestricted, and when both dates are set, from is not later than to.
struct Request {
    std::string from, to, object, number;
    std::vector<std::string> lifts;
    std::set<std::string> sections;  // empty = every group
    bool preview = false;
};

Request read_request(const http::Call& call, const json& body) {
    Request r;
    const auto query = call.query();
    const auto preview = query.find("preview");
    // The flag comes from the query string, not from the body. Values other than "1" and "true"
    // mean a final export.
    r.preview = preview != query.end() && (preview->second == "1" || preview->second == "true");
    if (const auto format = http::optional_string(body, "format"); format && *format != "pdf")
        throw maintenance::invalid("format", "only pdf");
    r.from = bound(body, "from");
    r.to = bound(body, "to");
    // Plain text comparison is enough for this format: "2024-02-01" sorts after "2024-01-31".
    if (!r.from.empty() && !r.to.empty() && r.from > r.to) throw maintenance::invalid("from/to", "start after end");
    r.object = http::optional_string(body, "objectId").value_or("");
    r.lifts = strings(body, "liftIds", 1000);
    for (const auto& section : strings(body, "sections", 10)) {
        if (section != "maintenance" && section != "repair" && section != "other")
            throw maintenance::invalid("sections", "maintenance, repair or other");
        r.sections.insert(section);
    }
    // Cleaned to one line here, once, because the number later goes into both the heading and the
    // file name.
    r.number = plain_line(http::optional_string(body, "journalNumber").value_or(""), kNumberLimit);
    return r;
}

bool in_sections(const Request& r, const std::string& work_type) {
    return r.sections.empty() || r.sections.count(work_group(work_type));
}

// The scope and period as SQL over maintenance_records.
std::string scope_sql(const Request& r, const std::string& company, std::vector<store::Value>& params) {
    // Each condition with a placeholder pushes its value at the same moment, so the order of
    // params has to follow the order of the question marks. Callers may append fixed conditions
    // after the result, but a new placeholder needs its value added at the matching position.
    std::string where = "company_id = ?";
    params.emplace_back(company);
    if (!r.from.empty()) {
        where += " AND date >= ?";
        params.emplace_back(r.from);
    }
    if (!r.to.empty()) {
        where += " AND date <= ?";
        params.emplace_back(r.to);
    }
    if (!r.object.empty()) {
        where += " AND object_id = ?";
        params.emplace_back(r.object);
    }
    if (!r.lifts.empty()) {
        where += " AND lift_id IN (";
        // Three lifts give "?, ?, ?". The list is capped at 1000 when the request is read, which
        // bounds the number of placeholders.
        for (std::size_t i = 0; i < r.lifts.size(); ++i) where += i ? ", ?" : "?";
        where += ")";
        params.insert(params.end(), r.lifts.begin(), r.lifts.end());
    }
    return where;
}

// Planned work in the period and scope: a live planned row, or a plan work (only for a bounded period).
bool has_planned(Services& services, const Request& r, const std::string& company) {
    // Stored planned rows are asked first because that is one query; the plan itself has to be
    // built month by month.
    std::vector<store::Value> params;
    const auto where = scope_sql(r, company, params);
    for (const auto& row : services.db.query(
             "SELECT work_type FROM maintenance_records WHERE " + where +
                 " AND status = 'planned' AND deleted_at IS NULL",
             params)) {
        if (in_sections(r, row.text(0))) return true;
    }
    // Without both dates there is no range of months to walk. Works from the plan count as "ТО",
    // so a request limited to repairs skips the plan entirely.
    if (r.from.empty() || r.to.empty() || !in_sections(r, "ТО")) return false;
    // The plan reaches back forever; its works count from the month the journal began (or this month).
    int since = maintenance::month_of_day(*maintenance::day_of(today(company_zone(services.db, company))));
    if (const auto oldest = services.db.query_one(
            "SELECT MIN(period) FROM maintenance_records WHERE company_id = ?", {company});
        oldest && !oldest->is_null(0))
        since = std::min(since, *maintenance::month_of(oldest->text(0)));
    // With 2024-03-10 to 2024-05-05 and a journal begun in January 2024, the loop builds March,
    // April and May. If the journal began after the period ended, first is greater than last and
    // the loop does not run.
    const int first = std::max(since, *maintenance::month_of(r.from)), last = *maintenance::month_of(r.to);
    // Caps the work: a difference of 36 still builds 37 monthly plans, and a longer span is
    // answered as "nothing planned" without building them.
    if (last - first > 36) return false;
    const std::set<std::string> lifts(r.lifts.begin(), r.lifts.end());
    for (int month = first; month <= last; ++month) {
        maintenance::MonthPlan plan(services.db, company, month);
        for (const auto& work : plan.works()) {
            // The first and last months are built whole, so the exact day is checked again. With a
            // start of 2024-03-10, a work on 2024-03-05 is skipped.
            const auto date = maintenance::date_text(work.day);
            if (work.produces != "maintenance" || work.dropped || date < r.from || date > r.to) continue;
            if (!r.object.empty() && work.lift->object_id != r.object) continue;
            if (!lifts.empty() && !lifts.count(work.lift->id)) continue;
            return true;
        }
    }
    return false;
}

// The number passes through file_safe because it may hold a slash: "12/3" gives "Журнал
// №12-3.pdf".
std::string file_name(const std::string& number) {
    if (number.empty()) return "Журнал ТО.pdf";
    return "Журнал №" + file_safe(number) + ".pdf";
}

}  // namespace

void add_export_routes(http::Router& router, Services& services) {
    router.add("POST", "/maintenance/export", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto body = http::json_body(call.request);
        const auto request = read_request(call, body);
        // A preview is open to holders of either right; the final export accepts
        // maintenance.export alone.
        if (request.preview) {
            objects::require_any(services, who, {"maintenance.export", "journals.preview"});
        } else {
            objects::require_any(services, who, {"maintenance.export"});
        }

        std::vector<store::Value> params;
        const auto where = scope_sql(request, who.company_id, params);
        // Every written row that was done, voided or deleted after being done; deleted plans never printed.
        const auto rows = services.db.query(
            std::string("SELECT ") + kColumns + " FROM maintenance_records WHERE " + where +
                " AND status != 'planned' ORDER BY date, COALESCE(signed_at, created_at), short_number",
            params);
        // Holds pointers into rows, so rows must stay alive and unchanged until the document is
        // filled. The group filter runs here rather than in SQL because work_group decides it in
        // code.
        std::vector<const store::Row*> printed;
        for (const auto& row : rows) {
            if (in_sections(request, row.text(5))) printed.push_back(&row);
        }
        // An empty journal is refused, not rendered. The code planned_only tells the user that
        // records will appear once the work is done, while no_records means nothing was found for
        // the period.
        if (printed.empty()) {
            if (has_planned(services, request, who.company_id)) {
                throw refusal(404, "planned_only", "planned only: no performed records in the period",
                              "Выполненных записей за период нет. Плановые попадут в журнал после выполнения");
            }
            throw refusal(404, "no_records", "no records in the period", "За выбранный период записей нет");
        }

        const auto& zone = company_zone(services.db, who.company_id);
        journals::Document document;
        document.title = journals::title(journals::Kind::Maintenance);
        document.columns = journals::columns(journals::Kind::Maintenance);
        document.preview = request.preview;
        if (const auto company = services.db.query_one("SELECT name FROM companies WHERE id = ?", {who.company_id}))
            document.heading.push_back("Организация: " + company->text(0));
        document.heading.push_back(
            "Период: " + (request.from.empty() ? std::string("с начала записей") : "с " + russian_date(request.from)) +
            " " + (request.to.empty() ? std::string("по настоящее время") : "по " + russian_date(request.to)));
        document.heading.push_back("Номер журнала: " +
                                   (request.number.empty() ? std::string("не указан") : request.number));
        if (!request.object.empty()) {
            // An object id that is not found in this company leaves the heading line out instead
            // of failing the export.
            if (const auto row = services.db.query_one(
                    "SELECT COALESCE(NULLIF(address, ''), title) FROM objects WHERE company_id = ? AND id = ?",
                    {who.company_id, request.object}))
                document.heading.push_back("Объект: " + plain_line(row->text(0), 300));
        }

        // Addresses and registration numbers as the register holds them now.
        std::map<std::string, std::string> addresses, registrations;
        // Loaded once for the whole company so that the loop over the rows needs no query of its
        // own.
        for (const auto& row : services.db.query(
                 "SELECT id, COALESCE(NULLIF(address, ''), title, '') FROM objects WHERE company_id = ?",
                 {who.company_id}))
            addresses[row.text(0)] = row.text(1);
        for (const auto& row : services.db.query(
                 "SELECT id, COALESCE(registration_number, '') FROM lifts WHERE company_id = ?", {who.company_id}))
            registrations[row.text(0)] = row.text(1);

        for (std::size_t i = 0; i < printed.size(); ++i) {
            const auto& row = *printed[i];
            JournalLine line;
            // Counts printed rows from 1 after the group filter, so the numbers have no gaps and
            // depend on the chosen scope. The number from column 16 is passed along separately.
            line.number = i + 1;
            line.paper_number = row.optional_text(16).value_or("");
            line.date = row.text(7);
            // An id missing from the map yields an empty text, so the line is still printed with a
            // blank address; the registration below works the same way.
            line.address = addresses[row.text(4)];
            line.lift = row.text(3);
            line.registration = registrations[row.text(2)];
            line.work_type = row.text(5);
            line.report = row.optional_text(13).value_or("");
            line.description = row.optional_text(12).value_or("");
            line.performer = row.optional_text(11).value_or("");
            // Moments are turned into dates in the company's zone, since near midnight the local
            // day can differ from the stored one. One that cannot be converted leaves the date
            // empty.
            if (const auto signed_at = row.optional_text(15))
                line.signed_on = local_date_of(zone, *signed_at).value_or("");
            // Voiding is read from the status and deletion from its own column, so a row can carry
            // both marks, and journal_row then prints both notes.
            if (row.text(9) == "voided") {
                line.voided_on = local_date_of(zone, row.optional_text(18).value_or("")).value_or("");
                line.voided_by = row.optional_text(19).value_or("");
                line.void_reason = row.optional_text(20).value_or("");
                line.voided = true;
            }
            if (const auto deleted_at = row.optional_text(25)) {
                line.deleted = true;
                line.deleted_on = local_date_of(zone, *deleted_at).value_or("");
                line.deleted_by = row.optional_text(26).value_or("");
                line.delete_reason = row.optional_text(27).value_or("");
            }
            document.rows.push_back(journal_row(line));
        }
        document.signatories = journals::signatories(services.db, who.company_id);

        http::Response response;
        response.body = journals::render_pdf(document);
        response.set("Content-Type", "application/pdf");
        // Two names are sent: a plain ASCII one for clients that ignore the extended form, and the
        // percent-encoded UTF-8 one that can carry Cyrillic.
        response.set("Content-Disposition", "attachment; filename=\"maintenance-journal.pdf\"; filename*=UTF-8''" +
                                                http::percent_encode(file_name(request.number)));
        // Tells browsers and proxies not to keep a copy of the journal.
        response.set("Cache-Control", "no-store");
        return response;
    });
}

}  // namespace velmo::maintenance_records
