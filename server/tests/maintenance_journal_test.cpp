// The maintenance journal through the API on a fixed day (Tuesday 10 March 2026, Moscow): rows written by
// hand, the delete that keeps the row, the printed journal and the set-up summary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "support/demo_day.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// True when a row with this id is in the list; pick gives null when nothing matches.
bool has(const json& list, const std::string& id) {
    return !pick(list, [&](const json& r) { return r["id"] == id; }).is_null();
}

// Adds journal helpers to the fixed demo day. records() reads a list as the person given, while
// record() reads one row by id as the administrator, so it can show a row whatever the rights of
// the person under test.
struct RecordsJournalTest : DemoDayTest {
    json records(const std::string& query, const SignIn& who) { return get("/maintenance?" + query, who); }
    json record(const std::string& id) { return get("/maintenance/" + id, admin); }
    // A completed plan row of February performed by `who`.
    json done_row(const SignIn& who) {
        // Rows written by hand have a null planSlug, so asking for a string leaves only rows that
        // came from the plan. The result is null when the person has none, and callers assert on
        // that before using it.
        return pick(records("month=2026-02&byPeriod=1", admin), [&](const json& r) {
            return r["status"] == "completed" && r["performerId"] == who.user_id && r["planSlug"].is_string();
        });
    }
    // Asks the schedule, not the record list, whether the lift's maintenance in that period counts
    // as done. The deletion test uses it to see that striking a row reopens the work.
    bool work_done(const std::string& lift, const std::string& period) {
        const auto occurrences = get("/maintenance/schedule?period=" + period + "&produces=maintenance", admin);
        const auto work = pick(occurrences["occurrences"], [&](const json& o) { return o["assetId"] == lift; });
        // A lift missing from the schedule fails the test here. Returning false alone would let
        // EXPECT_FALSE(work_done(...)) pass for a lift that has no work at all.
        EXPECT_FALSE(work.is_null()) << lift;
        return !work.is_null() && work["done"].get<bool>();
    }
};

}  // namespace

TEST_F(RecordsJournalTest, ANewRecordIsWrittenOnceAndDoneWorkIsSignedAtOnce) {
    // A lift of mechanic1 whose March maintenance is still open.
    const auto open = pick(get("/maintenance/schedule?period=2026-03&produces=maintenance", admin)["occurrences"],
                           [&](const json& o) {
                               // The schedule gives mechanicId as a string, so the numeric user_id
                               // is converted. Records give performerId as a number and are
                               // compared directly.
                               return !o["done"].get<bool>() && o["mechanicId"] == std::to_string(petrov.user_id);
                           });
    ASSERT_FALSE(open.is_null());
    const std::string lift = open["assetId"];
    // The null performer is to be filled in from the caller, and the spaces around the description
    // are to be trimmed. The date is the fixed day itself, so the work counts as done and signed.
    const json body = {{"liftId", lift},       {"liftName", "Подъезд 1"}, {"workType", "ТР"},
                       {"date", "2026-03-10"},           {"performerId", nullptr},  {"performerName", nullptr},
                       {"description", "  Замена кнопки  "}};
    const Headers key{{"Idempotency-Key", "3f9c1a2e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"}};
    const auto first = send("POST", "/maintenance", body, petrov, key);
    ASSERT_EQ(first.status, 201) << first.body;
    const auto made = first.json();
    EXPECT_EQ(made["status"], "completed");
    EXPECT_TRUE(made["signedAt"].is_string());
    EXPECT_EQ(made["performerId"], petrov.user_id);
    EXPECT_EQ(made["creatorName"], "Сергей Петров");
    EXPECT_EQ(made["description"], "Замена кнопки");
    EXPECT_EQ(made["period"], "2026-03");
    EXPECT_TRUE(made["planSlug"].is_null());
    // The same key and body again: the answer repeats 201 with the first id, and the count below
    // proves that no second row was written.
    const auto again = send("POST", "/maintenance", body, petrov, key);
    ASSERT_EQ(again.status, 201) << again.body;
    EXPECT_EQ(again.json()["id"], made["id"]);
    const auto of_lift = records("lift_id=" + lift, admin);
    // Counts only the "ТР" type, because the lift may also have rows from the plan. One match also
    // means the demo data holds no other row of this type for the lift.
    EXPECT_EQ(std::count_if(of_lift.begin(), of_lift.end(), [](const json& r) { return r["workType"] == "ТР"; }),
              1);
    // A repair does not stand in for the plan's maintenance of the month.
    EXPECT_FALSE(work_done(lift, "2026-03"));

    // A later date is work still to do; another performer needs the assign right.
    auto later = body;
    // Ten days after the fixed day, which turns the same body into planned, unsigned work.
    later["date"] = "2026-03-20";
    later["performerId"] = orlov.user_id;
    // Petrov may write records, as shown above, so this refusal is about naming Orlov as
    // performer. The administrator sends the identical body next and succeeds.
    refused(send("POST", "/maintenance", later, petrov), 403, "forbidden");
    const auto planned = send("POST", "/maintenance", later, admin);
    ASSERT_EQ(planned.status, 201) << planned.body;
    EXPECT_EQ(planned.json()["status"], "planned");
    EXPECT_TRUE(planned.json()["signedAt"].is_null());
    EXPECT_EQ(planned.json()["performerName"], "Дмитрий Орлов");

    refused(send("POST", "/maintenance", body, dispatcher), 403, "forbidden");  // no maintenance.create
    auto unknown = body;
    unknown["liftId"] = "no-such-lift";
    refused(send("POST", "/maintenance", unknown, petrov), 404, "unknown asset");
    // This lift exists, but in the demo company. The other company gets the same answer as for an
    // id that does not exist, so the reply does not reveal it.
    refused(send("POST", "/maintenance", {{"liftId", lift}, {"workType", "ТР"}, {"date", "2026-03-10"}}, other), 404,
            "unknown asset");
    // Each turn spoils one field of a body that is otherwise good, and sends it as the
    // administrator so that missing rights cannot be the reason for the refusal.
    for (const auto& [field, value] : std::vector<std::pair<std::string, json>>{
             {"workType", ""}, {"date", "10.03.2026"}, {"performerId", "x"}}) {
        auto bad = body;
        bad[field] = value;
        const auto res = send("POST", "/maintenance", bad, admin);
        // Integer division accepts any 4xx status: 400 and 422 both give 4, while 201 gives 2 and
        // 500 gives 5.
        EXPECT_EQ(res.status / 100, 4) << field << ": " << res.body;
    }
}

TEST_F(RecordsJournalTest, DeletingOnlyMarksTheRowAndRefusesOtherPeoplesRecords) {
    const auto mine = done_row(petrov);
    const auto theirs = done_row(orlov);
    ASSERT_FALSE(mine.is_null());
    ASSERT_FALSE(theirs.is_null());
    const std::string mine_id = mine["id"], theirs_id = theirs["id"];

    // Without the right to delete, the whole call is refused. A person who may delete some rows
    // gets 200 instead, with the rows left alone listed in refusedIds.
    refused(send("DELETE", "/maintenance", {{"ids", {mine_id}}}, dispatcher), 403, "forbidden");
    refused(send("DELETE", "/maintenance", {{"ids", json::array()}}, petrov), 400, "invalid ids");
    struct Case {
        const char* name;
        const SignIn* who;
        std::vector<std::string> ids;
        std::vector<std::string> refused;
    };
    // The order matters: the resend only makes sense after the first case has deleted mine_id, and
    // the other company must fail on theirs_id before the administrator deletes it.
    const std::vector<Case> cases{
        // Own = the performer: mechanic1 keeps mechanic2's row, an unknown id and a plan placeholder.
        {"own only", &petrov, {mine_id, theirs_id, "no-such-id", "plan_x_2026-03"},
         {theirs_id, "no-such-id", "plan_x_2026-03"}},
        {"a resend", &petrov, {mine_id}, {}},
        {"another company", &other, {theirs_id}, {theirs_id}},
        {"any", &admin, {theirs_id}, {}},
    };
    std::string first_deleted_at;
    for (const auto& c : cases) {
        const auto res = send("DELETE", "/maintenance", {{"ids", c.ids}}, *c.who);
        ASSERT_EQ(res.status, 200) << c.name << ": " << res.body;
        // The arrays are compared element by element, so the refused ids must come back in the
        // order they were sent. An id that is already deleted is not a refusal, so the resend
        // expects an empty array.
        EXPECT_EQ(res.json()["refusedIds"], json(c.refused)) << c.name;
        // Filled after the first case only. The later cases leave it alone, so it can be compared
        // with the final state.
        if (first_deleted_at.empty()) first_deleted_at = record(mine_id)["deletedAt"].get<std::string>();
    }
    // The first delete stands; the row is all there.
    const auto kept = record(mine_id);
    EXPECT_EQ(kept["deletedAt"], first_deleted_at);
    EXPECT_EQ(kept["deletedByName"], "Сергей Петров");
    EXPECT_EQ(kept["status"], "completed");
    // The report is compared with the copy read before the deletion, which shows that deleting did
    // not clear the content.
    EXPECT_EQ(kept["report"], mine["report"]);
    EXPECT_TRUE(record(theirs_id)["deletedAt"].is_string());
    // Even the administrator cannot edit a deleted row; the answer is a conflict, not a missing
    // record.
    refused(send("PATCH", "/maintenance/" + mine_id, {{"report", "x"}}, admin), 409, "voided");
}

TEST_F(RecordsJournalTest, ADeletedDoneRowStaysStruckOutAndADeletedPlanLeavesTheLists) {
    const auto done = done_row(orlov);
    ASSERT_FALSE(done.is_null());
    const std::string done_id = done["id"], lift = done["liftId"];
    const auto planned = records("planned=1", admin);
    ASSERT_FALSE(planned.empty());
    // The first planned row is taken as it comes. The end of the test completes March for this
    // lift, so the row has to be March maintenance, and its lift must differ from the one above
    // for the query table to hold.
    const std::string plan_id = planned[0]["id"], plan_lift = planned[0]["liftId"];
    // Shows that the work counts as done beforehand, so the false after the deletion is a real
    // change.
    ASSERT_TRUE(work_done(lift, "2026-02"));
    // One call removes both kinds of row. The rest of the test follows how differently they are
    // treated afterwards.
    const auto res = send("DELETE", "/maintenance", {{"ids", {done_id, plan_id}}}, admin);
    ASSERT_EQ(res.status, 200) << res.body;

    struct Query {
        std::string query;
        bool done_listed, plan_listed;
    };
    // The done row shows up only when includeVoided=1 is given and the filter covers it: its own
    // month, its lift or its id. The planned row stays hidden in every query, even when asked for
    // by id with includeVoided=1.
    for (const auto& q : std::vector<Query>{
             {"month=2026-02&byPeriod=1", false, false},
             {"month=2026-02&byPeriod=1&includeVoided=1", true, false},
             {"month=2026-03&includeVoided=1", false, false},
             {"lift_id=" + lift + "&includeVoided=1", true, false},
             {"lift_id=" + plan_lift + "&includeVoided=1", false, false},
             {"planned=1", false, false},
             {"ids=" + done_id + "," + plan_id + "&includeVoided=1", true, false},
         }) {
        const auto list = records(q.query, admin);
        EXPECT_EQ(has(list, done_id), q.done_listed) << q.query;
        EXPECT_EQ(has(list, plan_id), q.plan_listed) << q.query;
    }
    const auto listed = pick(records("month=2026-02&byPeriod=1&includeVoided=1", admin),
                             [&](const json& r) { return r["id"] == done_id; });
    // The list itself carries the deletion mark, so a reader can tell a struck row from a valid
    // one without opening it.
    EXPECT_TRUE(listed["deletedAt"].is_string());
    // Hidden from the lists does not mean erased: the planned row can still be read by its id.
    EXPECT_TRUE(record(plan_id)["deletedAt"].is_string());

    // The plan no longer counts the struck row; a right row can be written for the same work.
    EXPECT_FALSE(work_done(lift, "2026-02"));
    const auto redo = send("POST", "/maintenance/schedule/complete",
                           {{"assetId", lift}, {"period", "2026-02"}, {"produces", "maintenance"}, {"report", "ok"}},
                           admin);
    ASSERT_EQ(redo.status, 201) << redo.body;
    // A new id means that a second row was written and the struck one was not brought back to
    // life.
    EXPECT_NE(redo.json()["records"][0]["id"], done_id);
    EXPECT_TRUE(work_done(lift, "2026-02"));
    // The deleted plan row gives its work back: completing it writes a fresh row.
    const auto fresh = send("POST", "/maintenance/schedule/complete",
                            {{"assetId", plan_lift}, {"period", "2026-03"}, {"produces", "maintenance"}}, admin);
    ASSERT_EQ(fresh.status, 201) << fresh.body;
    EXPECT_NE(fresh.json()["records"][0]["id"], plan_id);
}

TEST_F(RecordsJournalTest, TheJournalPrintsItsRowsAndSaysWhyNothingIsPrinted) {
    // The shell command gives a non-zero result when the tool is not found. GTEST_SKIP then leaves
    // the test, so none of the checks below run without a way to read the PDF.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed; scripts/bootstrap installs it";
    }
    // Nothing to print: only planned work ahead, or nothing at all.
    struct Empty {
        json body;
        std::string phrase;
    };
    // The phrases tell two kinds of empty apart. April lies after the fixed day and holds only
    // plan work, while 2020 has nothing. February has rows, as the printed journal below shows,
    // but none in the repair section.
    for (const auto& e : std::vector<Empty>{
             {{{"from", "2026-04-01"}, {"to", "2026-04-30"}}, "planned only"},
             {{{"from", "2020-01-01"}, {"to", "2020-12-31"}}, "no records"},
             {{{"from", "2026-02-01"}, {"to", "2026-02-28"}, {"sections", {"repair"}}}, "no records"},
         }) {
        auto body = e.body;
        body["format"] = "pdf";
        refused(send("POST", "/maintenance/export", body, admin), 404, e.phrase);
    }
    // A period that runs backwards is a bad request (400), unlike a valid period with nothing in
    // it (404).
    refused(send("POST", "/maintenance/export", {{"from", "2026-03-01"}, {"to", "2026-02-01"}}, admin), 400,
            "start after end");
    // The number is 72 characters long: 8 for "12/3 <b>", 60 nines and 4 for "</b>". That is
    // enough to test the length limit, the escaping of markup and the cleaning of the file name in
    // one go.
    const json period{{"format", "pdf"}, {"from", "2026-02-01"}, {"to", "2026-03-31"},
                      {"journalNumber", "12/3 <b>" + std::string(60, '9') + "</b>"}};
    // Mechanics may look at the journal but not issue it.
    EXPECT_EQ(send("POST", "/maintenance/export", period, petrov).status, 403);
    // The same person and the same body as the refused call; only preview=1 makes the difference.
    EXPECT_EQ(send("POST", "/maintenance/export?preview=1", period, petrov).status, 200);

    const auto printed = send("POST", "/maintenance/export", period, admin);
    ASSERT_EQ(printed.status, 200) << printed.body;
    EXPECT_EQ(printed.header("content-type"), "application/pdf");
    // "Журнал №12-3 -b-999…" : slashes and angle brackets never reach the file name.
    const auto disposition = printed.header("content-disposition");
    // The name is percent-encoded UTF-8, where %20 is a space. Only its beginning is compared, so
    // the length of the file name is not fixed here.
    EXPECT_NE(disposition.find("filename*=UTF-8''%D0%96%D1%83%D1%80%D0%BD%D0%B0%D0%BB%20%E2%84%9612-3%20-b-999"),
              std::string::npos)
        << disposition;
    // An encoded slash would be %2F, so this would catch one that was escaped instead of replaced.
    EXPECT_EQ(disposition.find("%2F"), std::string::npos) << disposition;
    const auto text = pdf_text(printed.body);

    EXPECT_NE(text.find("Журнал технического обслуживания лифта"), std::string::npos);
    // The number is printed as it was typed, markup and all, cut to 40 characters.
    EXPECT_NE(text.find("Номер журнала: 12/3 <b>" + std::string(32, '9')), std::string::npos) << text;
    // The limit leaves room for 40 - 8 = 32 nines after "12/3 <b>". The line above proves that 32
    // are there, and this one that a 33rd is not.
    EXPECT_EQ(text.find(std::string(33, '9')), std::string::npos);
    const auto regime = get("/maintenance/regime", admin)["assets"];
    json asset;
    // Looks for a lift that has a February row and also a registration number that is not empty,
    // because only a lift with rows in the period can be expected in the print. If none fits,
    // asset stays null and the assertion below stops the test.
    for (const auto& row : records("month=2026-02&byPeriod=1", admin)) {
        asset = pick(regime, [&](const json& a) {
            return a["assetId"] == row["liftId"] && a["registrationNumber"].is_string() &&
                   !a["registrationNumber"].get<std::string>().empty();
        });
        if (!asset.is_null()) break;
    }
    ASSERT_FALSE(asset.is_null());
    EXPECT_NE(text.find("рег. № " + asset["registrationNumber"].get<std::string>()), std::string::npos);
    EXPECT_NE(text.find("Дмитрий Орлов"), std::string::npos);
    EXPECT_NE(text.find("Аварийный выезд"), std::string::npos);
    // The seeded deleted row and the voided one, with their reasons.
    EXPECT_NE(text.find("Удалена"), std::string::npos);
    EXPECT_NE(text.find("Запись внесена не по тому лифту"), std::string::npos);
    EXPECT_NE(text.find("Дубль записи"), std::string::npos);
    EXPECT_NE(text.find("Лист заверения"), std::string::npos);

    // A deleted planned row is never printed: its lift's month holds only the plan's work again.
    const auto planned = records("planned=1", admin)[0];
    ASSERT_EQ(send("DELETE", "/maintenance", {{"ids", {planned["id"]}}}, admin).status, 200);
    // The export is narrowed to that one lift. The expected phrase is "planned only" and not "no
    // records", because the work itself is still in the plan after its row is gone.
    refused(send("POST", "/maintenance/export",
                 {{"from", "2026-03-01"}, {"to", "2026-03-31"}, {"liftIds", {planned["liftId"]}}}, admin),
            404, "planned only");
}

TEST_F(RecordsJournalTest, TheSummaryCountsWhatThePlanStillLacks) {
    const auto setup = get("/journals/summary", dispatcher)["setup"];
    EXPECT_EQ(setup["configured"], true);
    EXPECT_EQ(setup["liftsWithoutCycle"], 2);  // 19 lifts in service, 17 with a cycle
    EXPECT_EQ(setup["housesWithoutMechanic"], 1);
    // The same call for the other company: its own set-up is empty, so the demo company's settings
    // do not leak into the answer.
    EXPECT_EQ(get("/journals/summary", other)["setup"]["configured"], false);

    // The house without a mechanic, found through the assignment list of every house with lifts.
    std::set<std::string> houses;
    const auto regime = get("/maintenance/regime", admin)["assets"];
    // Several lifts can share a house, and the set keeps each objectId once.
    for (const auto& a : regime) houses.insert(a["objectId"]);
    std::string joined;
    // Joins the ids with commas; the test for an empty string avoids a leading one, so "a" and "b"
    // give "a,b".
    for (const auto& h : houses) joined += (joined.empty() ? "" : ",") + h;
    const auto bare = pick(get("/maintenance/assignment?objectIds=" + joined, admin)["objects"],
                           [](const json& o) { return o["mechanic"].is_null(); });
    ASSERT_FALSE(bare.is_null());
    const std::string house = bare["objectId"];
    // With objectId the count covers this house alone, so 1 confirms that the house found through
    // the assignments is the one the summary counted.
    EXPECT_EQ(get("/journals/summary?objectId=" + house, petrov)["setup"]["housesWithoutMechanic"], 1);
    // Any 2xx status is accepted: both 200 and 204 give 2 after the division.
    ASSERT_EQ(send("PUT", "/maintenance/assignment/objects/" + house, {{"mechanicId", orlov.user_id}}, admin).status /
                  100,
              2);
    // The company-wide count was 1 at the start, so giving that house a mechanic brings it to 0.
    // The summary has to follow the change at once.
    EXPECT_EQ(get("/journals/summary", admin)["setup"]["housesWithoutMechanic"], 0);
}
