// Ticket records written as JSON text must be exactly what dumping the same values as a JSON tree gives:
// clients and cached lists compare them byte for byte across server versions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http/json_text.h"
#include "store/sqlite_database.h"
#include "support/server_process.h"
#include "tickets/book.h"
#include "tickets/migrations.h"

using nlohmann::json;

namespace {

// Compact form with non-ASCII text left as UTF-8. The replace handler writes U+FFFD for malformed
// bytes; the default handler would throw, and the cases with broken UTF-8 could not be compared.
std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(JsonText, StringsAreWrittenAsTheTreeDumpWritesThem) {
    // The case with other control bytes passes its length, 4, because it holds a NUL at which a
    // plain literal would end.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"empty", ""},
        {"ascii", "Lift 7, entrance 2"},
        {"cyrillic", "Застряли люди, подъезд №3"},
        {"four-byte", "\xF0\x9F\x9B\x97 lift"},
        {"quotes and backslash", "say \"stop\" \\ now /"},
        {"short escapes", "a\bb\fc\nd\re\tf"},
        {"other control bytes", std::string("\x01\x1F\x00z", 4)},
        {"delete is not escaped", "\x7F"},
        {"lone continuation", "a\x80z"},
        {"truncated at the end", "ab\xD0"},
        {"overlong", "\xC0\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"invalid lead", "\xF5\x80\x80\x80 and \xFF"},
        {"bad byte among good ones", "Лифт \xE2\x82 стоит \"\n"},
    };
    for (const auto& [name, text] : cases) {
        std::string out = "[";  // appended after what is there
        velmo::http::append_json_string(out, text);
        EXPECT_EQ(out, "[" + dumped(json(text))) << name;
    }
}

// The folder is declared before the database, so it exists when the file is opened and is removed
// only after the database object is destroyed.
class RecordTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the ticket migrations run here, so the companies table and the row for c1, the
        // company the book is opened for, are made by hand first.
        db_.run_script(
            "CREATE TABLE companies (id TEXT PRIMARY KEY);"
            "INSERT INTO companies (id) VALUES ('c1');");
        for (const auto& migration : velmo::tickets::migrations()) db_.run_script(migration.sql);
    }

    velmo::test::TempDir dir_;
    velmo::store::SqliteDatabase db_{dir_.path() / "tickets.db"};
};

TEST_F(RecordTextTest, RecordsAreTheirOwnTreeDumpWithEveryOptionalFieldSetOrMissing) {
    using velmo::tickets::Ticket;
    velmo::tickets::Book book(db_, "c1");
    // Its optional fields stay unset and its description is empty, which shows what a record does
    // with missing values.
    Ticket bare;
    bare.id = "t-bare";
    bare.short_id = "1";
    bare.ticket_type = "stuck";
    bare.description = "";

    // Several values hold a quote, a backslash, a line break or a tab, so the record text is right
    // only if those fields are escaped as well.
    Ticket full;
    full.id = "t-full";
    full.short_id = "2";
    full.object_id = "o1";
    full.object_name = "ул. Ленина, 5";
    full.lift_id = "l1";
    full.lift_name = "Лифт \"А\"";
    full.lift_number = "12\\3";
    full.entrance = "2";
    full.description = "Застряли\nдвое";
    full.ticket_type = "emergency";
    full.status = "in_progress";
    full.field_stage = "enRoute";
    full.event_time = "2026-03-01T10:00:00.000Z";
    full.resolution_time = "2026-03-01T12:00:00.000Z";
    full.evacuated_at = "2026-03-01T10:30:00.000Z";
    full.accepted_at = "2026-03-01T10:05:00.000Z";
    full.en_route_at = "2026-03-01T10:06:00.000Z";
    full.arrived_at = "2026-03-01T10:20:00.000Z";
    full.en_route_eta_at = "2026-03-01T10:25:00.000Z";
    full.creator_id = 5;
    full.creator_name = "Диспетчер";
    full.source = "call";
    full.source_recording_id = "rec-1";
    full.assignee_id = 9;
    full.assignee_name = "Механик";
    full.completion_report = "Заменён\tконтакт";
    full.report_media = {"k1", "k\"2"};
    full.photos = {"p1"};
    full.chat_id = "chat-1";

    {
        // The bare ticket is saved first, so ordering by change_seq puts it at index 0 and the
        // full one at index 1, as the checks below expect.
        auto tx = db_.transaction();
        book.save(bare, std::nullopt, {}, "2026-03-01T09:00:00.000Z");
        // The second event has no actor id or name, to show how a change without a person is
        // written.
        book.save(full, std::nullopt,
                  {{"created", "Заявка создана", "", 5, "Диспетчер"},
                   {"statusChanged", "В работе", "", std::nullopt, std::nullopt}},
                  "2026-03-01T09:00:00.000Z");
        tx.commit();
    }
    const auto tickets = book.select("", {}, "ORDER BY change_seq");
    ASSERT_EQ(tickets.size(), 2U);

    std::string text;
    book.append_records(tickets, text);
    const auto tree = json::parse(text);
    // A tree dump sorts the keys: a key written out of order, or a value escaped differently, shows here.
    EXPECT_EQ(text, dumped(tree));
    // The round trip above would also pass for a well-formed record with a wrong value; comparing
    // with records() checks the values themselves.
    EXPECT_EQ(tree, book.records(tickets));

    const auto& b = tree.at(0);
    // An unset field takes one of two forms: these keys are left out, while objectId and
    // assignedMechanicId are present as null. Moving a field from one form to the other changes
    // the text.
    for (const char* absent : {"acceptedAt", "arrivedAt", "chatId", "completionReport", "enRouteAt",
                               "enRouteEtaAt", "evacuatedAt", "fieldStage", "sourceRecordingId"}) {
        EXPECT_FALSE(b.contains(absent)) << absent;
    }
    EXPECT_EQ(b.at("objectId"), nullptr);
    EXPECT_EQ(b.at("assignedMechanicId"), nullptr);
    EXPECT_EQ(b.at("timeline"), json::array());

    const auto& f = tree.at(1);
    EXPECT_EQ(f.size(), 32U);  // every field of the record
    // Ids that are numbers in the ticket are strings in the record: 5 becomes "5".
    EXPECT_EQ(f.at("creatorId"), "5");
    EXPECT_EQ(f.at("assignedMechanicId"), "9");
    EXPECT_EQ(f.at("liftName"), "Лифт \"А\"");
    EXPECT_EQ(f.at("completionReportMediaUrls"), json({"k1", "k\"2"}));
    EXPECT_EQ(f.at("chatId"), "chat-1");
    ASSERT_EQ(f.at("timeline").size(), 2U);
    EXPECT_EQ(f.at("timeline").at(0).at("actorId"), "5");
    EXPECT_EQ(f.at("timeline").at(0).at("actor"), "Диспетчер");
    EXPECT_EQ(f.at("timeline").at(1).at("actor"), nullptr);
    EXPECT_EQ(f.at("timeline").at(1).at("title"), "В работе");
}

}  // namespace
