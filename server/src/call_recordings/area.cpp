/*
 * Keeps a row for each recorded call and serves one such row to members allowed to listen. The
 * audio itself lives in the file store; the route returns its key, not the bytes. The demo seed
 * walks the tickets made from calls, saves a generated tone for each, inserts the row and links
 * the ticket to it, so the tickets must have been seeded earlier in the area list.
 */
#include "call_recordings/area.h"

#include <nlohmann/json.hpp>

#include "call_recordings/wav.h"
#include "common/clock.h"
#include "common/company_time.h"
#include "common/crypto.h"
#include "common/time_zone.h"
#include "files/file_store.h"
#include "http/errors.h"
#include "http/json.h"
#include "objects/access.h"

namespace velmo::call_recordings {

namespace {

using nlohmann::json;

// The version number is shared with the migrations of all other areas and must not repeat there.
// The seed leaves out the transcript columns, so its rows start with the status 'none' and a null
// transcript.
std::vector<store::Migration> migrations() {
    return {
        // The audio is an ordinary stored file of the company; the row adds what the call was.
        store::Migration{1520, R"sql(
CREATE TABLE call_recordings (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  filename TEXT NOT NULL,
  file_key TEXT NOT NULL,
  uploaded_at TEXT NOT NULL,
  duration_seconds REAL,
  transcript_status TEXT NOT NULL DEFAULT 'none' CHECK (transcript_status IN ('none', 'done', 'failed')),
  transcript TEXT,
  transcript_lang TEXT
);
CREATE INDEX call_recordings_by_time ON call_recordings(company_id, uploaded_at);
)sql"},
    };
}

// A null column is sent as JSON null, so the key is present in the answer either way.
json text_or_null(const store::Row& row, std::size_t column) {
    const auto value = row.optional_text(column);
    return value ? json(*value) : json(nullptr);
}

void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/call-recordings/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        // The right is checked before the lookup, so the answer to a caller without it does not
        // depend on whether the id exists.
        objects::require_any(services, who, {"calls.listen"});
        // The company comes from the caller's identity, not from the request: an id of another
        // company ends in the same 404 as an unknown one.
        const auto row = services.db.query_one(
            "SELECT id, filename, file_key, uploaded_at, duration_seconds, transcript_status, transcript, "
            "transcript_lang FROM call_recordings WHERE company_id = ? AND id = ?",
            {who.company_id, call.param("id")});
        if (!row) {
            throw http::ApiError(404, "call_recordings/not_found", "Запись звонка не найдена.",
                                 {{"error", "call recording not found"}});
        }
        return http::json_response({{"id", row->text(0)},
                                    {"filename", row->text(1)},
                                    {"fileKey", row->text(2)},
                                    {"uploadedAt", row->text(3)},
                                    {"durationSeconds", row->is_null(4) ? json(nullptr) : json(row->real(4))},
                                    {"transcriptStatus", row->text(5)},
                                    {"transcript", text_or_null(*row, 6)},
                                    {"transcriptLang", text_or_null(*row, 7)}});
    });
}

// The dispatch room names its files "2026.12.16__09-30-12__79161234567__mekhaniki.wav", in local time.
std::string dispatch_file_name(const TimeZone& zone, std::int64_t at_ms, const std::string& caller) {
    // Adding the zone's offset first makes the UTC formatter print local time. offset_at works in
    // seconds and at_ms is in milliseconds, hence the division and the multiplication. With an
    // offset of 10800, 2026-12-16T06:30:12Z becomes 09:30:12 and the name starts
    // "2026.12.16__09-30-12"; the milliseconds and the now untrue Z are left out.
    const std::string local =
        iso_instant(at_ms + zone.offset_at(at_ms / 1000) * 1000);  // "YYYY-MM-DDTHH:MM:SS…"
    return local.substr(0, 4) + "." + local.substr(5, 2) + "." + local.substr(8, 2) + "__" +
           local.substr(11, 2) + "-" + local.substr(14, 2) + "-" + local.substr(17, 2) + "__" + caller +
           "__mekhaniki.wav";
}

// A recording for every demo ticket made from a call, received a minute before the ticket.
void seed_demo(const app::SeedContext& seed, const std::filesystem::path& files_root) {
    auto& db = seed.db;
    const std::string company = "demo";
    const auto admin = db.query_one(
        "SELECT user_id FROM membership_roles WHERE company_id = ? AND role_slug = 'admin' ORDER BY user_id",
        {company});
    // Each file is saved with the administrator's id, so without one nothing is made. Returning
    // early still counts as a finished step: run_seed_steps records it and does not try again.
    if (!admin) return;
    const auto calls = db.query(
        "SELECT id, created_at FROM tickets WHERE company_id = ? AND source = 'call_transcription' AND "
        "source_recording_id IS NULL ORDER BY created_at",
        {company});
    if (calls.empty()) return;
    files::FileStore files(files_root, db);
    const TimeZone& zone = company_zone(db, company);
    // Opened while run_seed_steps already holds a transaction, so the database layer has to allow
    // one inside another.
    auto tx = db.transaction();
    int index = 0;
    for (const auto& ticket : calls) {
        // A creation time that cannot be parsed is replaced by the present; the minute is taken
        // off in both cases.
        const std::int64_t at = parse_iso_instant(ticket.text(1)).value_or(now_millis()) - 60'000;
        // The tail grows by 37 a ticket, 5550100, then 5550137, so callers differ while the number
        // stays eleven digits long.
        const std::string caller = "7916" + std::to_string(5550100 + 37 * index);
        const std::string name = dispatch_file_name(zone, at, caller);
        // Length and pitch both depend on the index: 2 seconds at 440 Hz, then 3 seconds at 500
        // Hz. The same length goes into the row, so it agrees with the audio.
        const double seconds = 2.0 + index;
        const auto file = files.save(company, admin->integer(0), "documents", name, "audio/wav",
                                     tone_wav(seconds, 440 + 60 * index));
        const std::string id = new_uuid();
        // uploaded_at gets the time of the call, not of the seeding, and so matches the time in
        // the file name.
        db.execute(
            "INSERT INTO call_recordings (id, company_id, filename, file_key, uploaded_at, duration_seconds) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {id, company, name, file.key, iso_instant(at), seconds});
        // The ticket was made from this call from the start: no change of the ticket to record.
        db.execute("UPDATE tickets SET source_recording_id = ? WHERE company_id = ? AND id = ?",
                   {id, company, ticket.text(0)});
        ++index;
    }
    tx.commit();
}

}  // namespace

// The seed runs after this function has returned, so its lambda owns a copy of the path instead of
// referring to context.
app::Area area(const app::AreaContext& context) {
    return {
        .name = "call_recordings",
        .migrations = migrations(),
        .seed = [files_root = context.data_dir /
                              "files"](const app::SeedContext& seed) { seed_demo(seed, files_root); },
        .routes = add_routes,
        .test_routes = {},
    };
}

}  // namespace velmo::call_recordings
