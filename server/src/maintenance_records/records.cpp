/*
 * Holds the shared storage side of maintenance records: reading rows into JSON, writing new ones,
 * completing planned ones, and the rights and refusals the routes use. A plan work becomes a row
 * through planned_row and insert_record; complete_record later signs it with what read_report took
 * from the request body. People's names are copied into the row as it is written, so later reads
 * need no join. None of these functions opens a transaction, so a caller that needs several writes
 * to hold together brings its own.
 */
#include "maintenance_records/records.h"

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "files/file_store.h"
#include "http/json.h"
#include "maintenance/errors.h"

namespace velmo::maintenance_records {

using nlohmann::json;

// record_view reads these by position, so a new column goes at the end; one put in the middle
// shifts every number after it. Of whoever voided or deleted a row only the name is selected, not
// the id.
const char* const kColumns =
    "id, short_number, lift_id, lift_name, object_id, work_type, plan_slug, date, period, status, "
    "performer_id, performer_name, description, report, report_media, signed_at, paper_number, "
    "transcribed_at, voided_at, voided_by_name, void_reason, created_by, creator_name, created_at, "
    "updated_at, deleted_at, deleted_by_name, delete_reason";

// The parentheses are part of the text, so it can stand right after IN. Both spellings of the
// first and the yearly kind are listed, and every value work_type_of can return is among them; a
// new kind there needs an entry here.
const char* const kMaintenanceKindsSql =
    "('Maintenance-1', 'ТО-1', 'ТО-3', 'ТО-6', 'Maintenance-12', 'ТО-12', 'ТО')";

namespace {

json text_or_null(const store::Row& row, std::size_t column) {
    const auto value = row.optional_text(column);
    return value ? json(*value) : json(nullptr);
}

json integer_or_null(const store::Row& row, std::size_t column) {
    return row.is_null(column) ? json(nullptr) : json(row.integer(column));
}

}  // namespace

json record_view(const store::Row& row) {
    // Parsing runs with exceptions off, so broken text gives a discarded value, which is not an
    // array and becomes an empty list. One bad row therefore does not fail a whole listing.
    auto media = json::parse(row.text(14), nullptr, false);
    if (!media.is_array()) media = json::array();
    return {{"id", row.text(0)},
            {"shortId", std::to_string(row.integer(1))},
            {"liftId", row.text(2)},
            {"liftName", row.text(3)},
            {"objectId", row.text(4)},
            {"workType", row.text(5)},
            {"planSlug", text_or_null(row, 6)},
            {"date", row.text(7)},
            {"period", row.text(8)},
            {"status", row.text(9)},
            {"performerId", integer_or_null(row, 10)},
            {"performerName", text_or_null(row, 11)},
            {"description", text_or_null(row, 12)},
            {"report", text_or_null(row, 13)},
            {"reportMediaUrls", std::move(media)},
            {"signedAt", text_or_null(row, 15)},
            {"paperNumber", text_or_null(row, 16)},
            {"transcribedAt", text_or_null(row, 17)},
            {"voidedAt", text_or_null(row, 18)},
            {"voidedByName", text_or_null(row, 19)},
            {"voidReason", text_or_null(row, 20)},
            {"createdBy", integer_or_null(row, 21)},
            {"creatorName", text_or_null(row, 22)},
            {"createdAt", row.text(23)},
            {"updatedAt", row.text(24)},
            {"deletedAt", text_or_null(row, 25)},
            {"deletedByName", text_or_null(row, 26)},
            {"deleteReason", text_or_null(row, 27)}};
}

std::optional<store::Row> find(store::Database& db, const std::string& company_id, const std::string& id) {
    return db.query_one(
        std::string("SELECT ") + kColumns + " FROM maintenance_records WHERE company_id = ? AND id = ?",
        {company_id, id});
}

// A slug not named here gets the general "ТО" and is not refused.
std::string work_type_of(const std::string& plan_slug) {
    if (plan_slug == "to-1") return "Maintenance-1";
    if (plan_slug == "to-3") return "ТО-3";
    if (plan_slug == "to-6") return "ТО-6";
    if (plan_slug == "to-12") return "Maintenance-12";
    return "ТО";
}

std::string insert_record(store::Database& db, const std::string& company_id, const NewRecord& row,
                          std::optional<std::int64_t> created_by) {
    // The highest number is taken over all the company's rows, voided and deleted ones included,
    // so their numbers are not handed out again: after 41 comes 42, and the first row gets 1.
    // Should two writers pick the same number, the unique constraint on company and number refuses
    // the second.
    const auto next = db.query_one(
        "SELECT COALESCE(MAX(short_number), 0) + 1 FROM maintenance_records WHERE company_id = ?",
        {company_id});
    const auto now = now_iso();
    const auto optional = [](const auto& value) {
        return value ? store::Value(*value) : store::Value(nullptr);
    };
    // A performer who is not a member of the company gets an empty name, while a row without a
    // performer gets NULL.
    const std::optional<std::string> performer_name =
        row.performer_id ? std::optional(member_name(db, company_id, *row.performer_id)) : std::nullopt;
    // Signing time, report and media are not written here, whatever the status. A caller inserting
    // a finished row has to add them with an update of its own, as the seed does.
    db.execute(
        "INSERT INTO maintenance_records (id, company_id, short_number, lift_id, lift_name, object_id, "
        "work_type, plan_slug, date, period, status, performer_id, performer_name, description, created_by, "
        "creator_name, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {row.id, company_id, next->integer(0), row.lift_id, row.lift_name, row.object_id, row.work_type,
         optional(row.plan_slug), row.date, row.period, row.status, optional(row.performer_id),
         optional(performer_name), optional(row.description), optional(created_by),
         optional(row.creator_name), now, now});
    return row.id;
}

// The id is made here, so the caller knows it before the insert. The status stays "planned" by
// default, and the slug puts the row under the unique index: a second live row for the same lift
// and period will be refused. `work.lift` is read unchecked and must be set.
NewRecord planned_row(const maintenance::Work& work, const std::string& period, std::int64_t performer) {
    NewRecord row;
    row.id = new_uuid();
    row.lift_id = work.lift->id;
    row.lift_name = work.lift->name();
    row.object_id = work.lift->object_id;
    row.work_type = work_type_of(work.kind.slug);
    row.plan_slug = work.kind.slug;
    row.date = maintenance::date_text(work.day);
    row.period = period;
    row.performer_id = performer;
    return row;
}

void complete_record(store::Database& db, const std::string& company_id, const std::string& id,
                     const Report& report, std::int64_t user_id) {
    const auto now = now_iso();
    if (report.text) {
        // Empty text is stored as NULL, so clearing a report and never having written one read the
        // same.
        db.execute(
            "UPDATE maintenance_records SET report = ? WHERE company_id = ? AND id = ?",
            {report.text->empty() ? store::Value(nullptr) : store::Value(*report.text), company_id, id});
    }
    if (report.media) {
        db.execute("UPDATE maintenance_records SET report_media = ? WHERE company_id = ? AND id = ?",
                   {json(*report.media).dump(), company_id, id});
    }
    // The status condition keeps a second completion from changing the signing time or the
    // performer. SQL works out every right-hand side from the row as it was before the update, so
    // the name's CASE still sees the old performer_id, although the same statement fills it.
    db.execute(
        "UPDATE maintenance_records SET status = 'completed', signed_at = ?, updated_at = ?, "
        "performer_name = CASE WHEN performer_id IS NULL THEN ? ELSE performer_name END, "
        "performer_id = COALESCE(performer_id, ?) WHERE company_id = ? AND id = ? AND status = 'planned'",
        {now, now, member_name(db, company_id, user_id), user_id, company_id, id});
}

Report read_report(Services& services, const http::Caller& who, const json& body) {
    Report out;
    // An explicit null counts as empty text and clears the stored report; only a missing field
    // leaves it alone.
    if (const auto it = body.find("report"); it != body.end()) {
        if (!it->is_null() && !it->is_string()) throw maintenance::invalid("report", "must be text");
        const std::string text = it->is_null() ? "" : std::string(trim(it->get_ref<const std::string&>()));
        // The limit is in bytes after trimming. A Cyrillic letter takes two in UTF-8, so a Russian
        // report has room for about 10000 letters.
        if (text.size() > 20000) throw maintenance::invalid("report", "at most 20000 bytes");
        out.text = text;
    }
    // Here null means the same as a missing field, unlike `report` above. To remove all media the
    // body sends an empty list.
    if (const auto it = body.find("reportMediaUrls"); it != body.end() && !it->is_null()) {
        if (!it->is_array() || it->size() > 50)
            throw maintenance::invalid("reportMediaUrls", "must be a list of up to 50 file keys");
        std::vector<std::string> keys;
        for (const auto& item : *it) {
            if (!item.is_string())
                throw maintenance::invalid("reportMediaUrls", "must be a list of file keys");
            const auto key = files::FileStore::key_from_reference(item.get_ref<const std::string&>());
            // The file is looked up under the caller's own company, so a key that belongs to
            // another company is refused like an unknown one.
            if (key.empty() || !services.files.find(who.company_id, key)) {
                throw refusal(400, "unknown_file", "unknown file", "Файл не найден. Загрузите его снова.");
            }
            keys.push_back(key);
        }
        out.media = std::move(keys);
    }
    return out;
}

std::string member_name(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    // The join through memberships limits names to people of this company; anyone else gives an
    // empty string and no error.
    const auto row = db.query_one(
        "SELECT u.name FROM memberships m JOIN users u ON u.id = m.user_id WHERE m.company_id = ? AND "
        "m.user_id = ?",
        {company_id, user_id});
    return row ? row->text(0) : std::string();
}

bool holds(Services& services, const http::Caller& caller, const char* right) {
    return accounts::Directory(services.db).has_right(caller.company_id, caller.user_id, right);
}

bool sees_all(Services& services, const http::Caller& caller) {
    // Any one of the three rights is enough. The read routes use this answer to decide whether to
    // narrow the rows to the caller's own.
    return holds(services, caller, "maintenance.plan") || holds(services, caller, "maintenance.update.any") ||
           holds(services, caller, "maintenance.complete.any");
}

http::ApiError refusal(int status, const std::string& reason, const std::string& phrase,
                       const std::string& message) {
    // The reason becomes part of the code, so "not_found" is sent as "maintenance/not_found". The
    // Russian text is the message, and the English phrase travels beside it under "error".
    return {status, "maintenance/" + reason, message, {{"error", phrase}}};
}

http::ApiError not_found() {
    return refusal(404, "not_found", "maintenance record not found", "Запись ТО не найдена");
}

}  // namespace velmo::maintenance_records
