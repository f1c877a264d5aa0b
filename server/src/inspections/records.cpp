/*
 * Reads, checks and writes inspection rows for the routes and the export. A request body becomes a
 * Closing in read_closing, insert_row writes a planned row from a lift snapshot, and close_row
 * turns a planned row into a done one. Reads select kColumns and pass the row to record_view, so
 * the two are tied by column position. The writing functions open no transaction of their own and
 * leave that to the caller. The last functions build the errors that the area throws.
 */
#include "inspections/records.h"

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/company_time.h"
#include "common/encoding.h"
#include "files/file_store.h"
#include "http/json.h"

namespace velmo::inspections {

using nlohmann::json;

// Columns are read by number here, in the routes and in the export: 9 is status, 14 inspector_id,
// 22 remedy_note, 28 updated_at and 29 journal_date. Add new ones at the end, since an insertion
// in the middle silently shifts the later numbers.
const char* const kColumns =
    "id, short_number, lift_id, lift_name, registration_number, object_id, object_address, planned_date, "
    "period, status, result, has_defects, photos, inspected_at, inspector_id, inspector_name, signed_at, "
    "signed_by_name, voided_at, voided_by_name, void_reason, exported_at, remedy_note, remedy_at, "
    "maintenance_id, transcribed_at, paper_number, created_at, updated_at, journal_date";

namespace {

// SQL NULL becomes JSON null rather than a missing key, so readers can index the record without
// checking that the field exists.
json text_or_null(const store::Row& row, std::size_t column) {
    const auto value = row.optional_text(column);
    return value ? json(*value) : json(nullptr);
}

// Lower case for the Russian alphabet and ASCII, enough to compare short fixed phrases.
std::string russian_lower(std::string_view text) {
    // Works on UTF-8 bytes: the Russian letters take two bytes and start with 0xD0 or 0xD1. The
    // output has the same length as the input, and letters of other alphabets pass unchanged.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xD0 && i + 1 < text.size()) {
            const auto n = static_cast<unsigned char>(text[i + 1]);
            // The small letters of this half share the lead byte: А is D0 90 and а is D0 B0.
            if (n >= 0x90 && n <= 0x9F) {  // А–П
                out += static_cast<char>(0xD0);
                out += static_cast<char>(n + 0x20);
                ++i;
                continue;
            }
            // Here the small letters move to the next lead byte, so the second byte goes down: Р
            // is D0 A0 and р is D1 80.
            if (n >= 0xA0 && n <= 0xAF) {  // Р–Я
                out += static_cast<char>(0xD1);
                out += static_cast<char>(n - 0x20);
                ++i;
                continue;
            }
            // Ё lies outside the alphabet's continuous range and needs its own pair: D0 81 becomes
            // D1 91.
            if (n == 0x81) {  // Ё
                out += static_cast<char>(0xD1);
                out += static_cast<char>(0x91);
                ++i;
                continue;
            }
        }
        // Bytes of multi-byte characters are 0x80 or above, so the A to Z test cannot hit one by
        // mistake.
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
    }
    return out;
}

// Serves twice: as the result stored when the caller leaves the text empty, and as the phrase that
// cannot stand beside reported defects.
constexpr const char* kNoRemarks = "Замечаний нет";

}  // namespace

// The row must come from a query that selects kColumns. Photos are parsed without exceptions, so a
// stored value that is not a JSON array gives an empty list instead of failing the whole read. The
// short number gets its prefix here: 12 becomes "ОС-12".
json record_view(const store::Row& row) {
    const auto inspector = row.is_null(14) ? json(nullptr) : json(row.integer(14));
    return {{"id", row.text(0)},
            {"shortId", "ОС-" + std::to_string(row.integer(1))},
            {"liftId", row.text(2)},
            {"liftName", row.text(3)},
            {"registrationNumber", text_or_null(row, 4)},
            {"objectId", row.text(5)},
            {"objectAddress", text_or_null(row, 6)},
            {"plannedDate", row.text(7)},
            {"period", row.text(8)},
            {"status", row.text(9)},
            {"result", text_or_null(row, 10)},
            {"hasDefects", row.flag(11)},
            {"photos", json::parse(row.text(12), nullptr, false).is_array() ? json::parse(row.text(12))
                                                                              : json::array()},
            {"inspectedAt", text_or_null(row, 13)},
            {"inspectorId", inspector},
            {"inspectorName", text_or_null(row, 15)},
            {"signedAt", text_or_null(row, 16)},
            {"signedByName", text_or_null(row, 17)},
            {"voidedAt", text_or_null(row, 18)},
            {"voidedByName", text_or_null(row, 19)},
            {"voidReason", text_or_null(row, 20)},
            {"exportedAt", text_or_null(row, 21)},
            {"remedyNote", text_or_null(row, 22)},
            {"remedyAt", text_or_null(row, 23)},
            {"maintenanceId", text_or_null(row, 24)},
            {"transcribedAt", text_or_null(row, 25)},
            {"paperNumber", text_or_null(row, 26)},
            {"createdAt", row.text(27)},
            {"updatedAt", row.text(28)}};
}

// The company is part of the lookup, so another company's id gives the same empty result as an
// unknown one.
std::optional<store::Row> find(store::Database& db, const std::string& company_id, const std::string& id) {
    return db.query_one(std::string("SELECT ") + kColumns + " FROM inspections WHERE company_id = ? AND id = ?",
                        {company_id, id});
}

// Copies what the inspection row will keep of the lift. The join also requires the object to
// belong to the same company, otherwise there is no snapshot.
std::optional<LiftSnapshot> lift_snapshot(store::Database& db, const std::string& company_id,
                                          const std::string& lift_id, bool in_service_only) {
    const auto row = db.query_one(
        "SELECT l.id, l.location, l.model_name, l.registration_number, o.id, o.address, o.title, "
        "l.decommissioned_at FROM lifts l JOIN objects o ON o.id = l.object_id AND o.company_id = l.company_id "
        "WHERE l.company_id = ? AND l.id = ?",
        {company_id, lift_id});
    if (!row || (in_service_only && !row->is_null(7))) return std::nullopt;
    LiftSnapshot out;
    out.lift_id = row->text(0);
    const auto location = row->optional_text(1);
    const auto model = row->optional_text(2);
    // The first non-empty value wins: location, then model, then a general word, so the NOT NULL
    // lift_name has text to store.
    out.lift_name = location && !location->empty() ? *location : model && !model->empty() ? *model : "Лифт";
    out.registration = row->optional_text(3);
    out.object_id = row->text(4);
    const auto address = row->optional_text(5);
    const auto title = row->text(6);
    // The title stands in for a missing address; when both are empty the address stays unset and
    // is stored as NULL.
    if (address && !address->empty()) {
        out.object_address = address;
    } else if (!title.empty()) {
        out.object_address = title;
    }
    return out;
}

// Throws at the first bad field and writes nothing, so the routes call it before they open a
// transaction.
Closing read_closing(Services& services, const http::Caller& who, const json& body) {
    Closing out;
    const auto result = http::optional_string(body, "result");
    if (const auto it = body.find("hasDefects"); it != body.end() && !it->is_null()) {
        if (!it->is_boolean()) throw invalid("hasDefects", "must be true or false");
        out.has_defects = it->get<bool>();
    }
    const std::string text(trim(result.value_or("")));
    // The limit counts bytes after trimming. A Russian letter takes two, so 4000 bytes hold about
    // 2000 letters.
    if (text.size() > 4000) throw invalid("result", "at most 4000 bytes");
    // Reported defects need a description. With hasDefects true, both blank text and "замечаний
    // НЕТ" are refused, because the comparison ignores case.
    if (out.has_defects && (text.empty() || russian_lower(text) == russian_lower(kNoRemarks))) {
        throw refusal(422, "defects_text", "describe the defects", "Опишите выявленные неисправности.");
    }
    out.result = text.empty() ? kNoRemarks : text;

    if (const auto it = body.find("photos"); it != body.end() && !it->is_null()) {
        if (!it->is_array() || it->size() > 20) throw invalid("photos", "must be a list of up to 20 file keys");
        for (const auto& item : *it) {
            if (!item.is_string()) throw invalid("photos", "must be a list of file keys");
            const auto key = files::FileStore::key_from_reference(item.get_ref<const std::string&>());
            // The key is looked up among the caller's company files, so a photo of another company
            // is refused like an unknown one. The key is stored, not the reference as it was sent.
            if (key.empty() || !services.files.find(who.company_id, key)) {
                throw refusal(400, "unknown_file", "unknown file", "Фото не найдено. Загрузите его снова.");
            }
            out.photos.push_back(key);
        }
    }

    const std::int64_t now = now_millis();
    // The current time stands when the request names none.
    out.inspected_at = iso_instant(now);
    if (const auto at = http::optional_string(body, "inspectedAt"); at && !at->empty()) {
        const auto millis = parse_iso_instant(*at);
        if (!millis) throw invalid("inspectedAt", "must be an ISO instant");
        // A clock a minute ahead on the device is not a lie about the future.
        if (*millis > now + 60'000) throw invalid("inspectedAt", "must not be in the future");
        // Formatted again from milliseconds, so the stored instant has the same form whatever
        // notation the client used.
        out.inspected_at = iso_instant(*millis);
    }
    if (const auto id = http::optional_string(body, "maintenanceId"); id && !id->empty()) {
        if (id->size() > 100) throw invalid("maintenanceId", "must be an id");
        out.maintenance_id = *id;
    }
    return out;
}

// Call it inside a transaction: the next short number is read in one statement and used in
// another. Numbering is per company and starts at 1, and a duplicate would break the UNIQUE
// constraint. For a scheduled row, a second live one for the same lift and month fails on the
// inspections_scheduled index.
std::string insert_row(store::Database& db, const std::string& company_id, const NewRow& row,
                       std::int64_t created_by) {
    const auto next = db.query_one(
        "SELECT COALESCE(MAX(short_number), 0) + 1 FROM inspections WHERE company_id = ?", {company_id});
    const std::string now = now_iso();
    // The plan month is the first seven characters: "2026-03-05" gives "2026-03".
    const std::string period = row.planned_date.substr(0, 7);
    // The planned date is passed twice, because it also serves as journal_date until close_row
    // sets the actual day. The inspector's name is copied in beside the id, so a later rename does
    // not alter the row.
    db.execute(
        "INSERT INTO inspections (id, company_id, short_number, lift_id, lift_name, registration_number, "
        "object_id, object_address, planned_date, period, journal_date, scheduled, status, inspector_id, "
        "inspector_name, idempotency_key, created_by, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {row.id, company_id, next->integer(0), row.lift.lift_id, row.lift.lift_name,
         row.lift.registration ? store::Value(*row.lift.registration) : store::Value(nullptr), row.lift.object_id,
         row.lift.object_address ? store::Value(*row.lift.object_address) : store::Value(nullptr),
         row.planned_date, period, row.planned_date, std::int64_t{row.scheduled ? 1 : 0}, row.status,
         row.inspector_id ? store::Value(*row.inspector_id) : store::Value(nullptr),
         row.inspector_id ? store::Value(user_name(db, *row.inspector_id)) : store::Value(nullptr),
         row.idempotency_key ? store::Value(*row.idempotency_key) : store::Value(nullptr),
         created_by > 0 ? store::Value(created_by) : store::Value(nullptr), now, now});
    return row.id;
}

// Changes only a row that is still planned and reports nothing when none matched, so callers check
// the status first in the same transaction. One person becomes both inspector and signer; the
// signing time is now, while the inspection time comes from the closing.
void close_row(store::Database& db, const std::string& company_id, const std::string& id,
               const Closing& closing, std::int64_t user_id, const std::string& name) {
    // The journal day is the company's local day of the inspection, with the date part of the
    // instant as a fallback. The period is not touched: a March row inspected on 2 April moves to
    // April in the journal but still closes the March plan.
    const auto day = local_date_of(company_zone(db, company_id), closing.inspected_at);
    const std::string now = now_iso();
    json photos = closing.photos;
    db.execute(
        "UPDATE inspections SET status = 'done', result = ?, has_defects = ?, photos = ?, inspected_at = ?, "
        "inspector_id = ?, inspector_name = ?, signed_at = ?, signed_by_name = ?, maintenance_id = ?, "
        "journal_date = ?, updated_at = ? WHERE company_id = ? AND id = ? AND status = 'planned'",
        {closing.result, std::int64_t{closing.has_defects ? 1 : 0}, photos.dump(), closing.inspected_at, user_id,
         name, now, name,
         closing.maintenance_id ? store::Value(*closing.maintenance_id) : store::Value(nullptr),
         day.value_or(closing.inspected_at.substr(0, 10)), now, company_id, id});
}

// An unknown user gives an empty name rather than an error.
std::string user_name(store::Database& db, std::int64_t user_id) {
    const auto row = db.query_one("SELECT name FROM users WHERE id = ?", {user_id});
    return row ? row->text(0) : std::string();
}

// Answers yes or no instead of throwing, for handlers where one right widens what another allows.
bool holds(Services& services, const http::Caller& caller, const char* right) {
    return accounts::Directory(services.db).has_right(caller.company_id, caller.user_id, right);
}

// The reason is prefixed to form the error code, so "voided" becomes "inspections/voided". The
// message is the Russian text, and the English phrase goes into the details under "error".
http::ApiError refusal(int status, const std::string& reason, const std::string& phrase,
                       const std::string& message) {
    return {status, "inspections/" + reason, message, {{"error", phrase}}};
}

http::ApiError not_found() {
    return refusal(404, "not_found", "inspection not found", "Запись осмотра не найдена");
}

http::ApiError already_closed() {
    return refusal(409, "already_closed", "record already closed",
                   "Запись уже закрыта — заполненную строку не переписывают");
}

// Uses the general request code instead of the area's prefix and names the field in the details:
// "from" with "must be YYYY-MM-DD" gives "invalid from: must be YYYY-MM-DD".
http::ApiError invalid(const std::string& field, const std::string& reason) {
    return {400,
            "request/invalid_field",
            "Проверьте введенные данные",
            {{"field", field}, {"error", "invalid " + field + ": " + reason}}};
}

}  // namespace velmo::inspections
