// Periodic inspections through the API on a fixed day (Tuesday 10 March 2026, Moscow): the demo journal,
// completion once per lift and month, idempotent creation, voiding, remedy notes, paging and the PDF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "support/demo_day.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// Takes inspection rows through their life over the API: planned, then done by a batch or by
// completing a schedule occurrence, then possibly void, with remedy notes and printing on top.
// Tests find their rows by property in year() or occurrences() instead of by fixed ids, so they
// rely on the demo data holding such rows. The usual pattern is to send the refused requests first
// and then a valid one on the same row, which also shows that the refusals changed nothing. Roles
// matter throughout: admin, dispatcher, the mechanics petrov and orlov, and a user of another
// company.
json with_produces(json body) {
    body["produces"] = "repair";
    return body;
}
// Takes the body by value, so the caller's copy keeps its key. A fresh key stops the server from
// treating a request as a repeat of an earlier one.
json with_key(json body, const std::string& key) {
    body["idempotencyKey"] = key;
    return body;
}

struct InspectionsTest : DemoDayTest {
    // Returns the rows alone and drops the total. The query is appended as it is, so values must
    // already be fit for a URL.
    json records(const std::string& query, const SignIn& who) {
        return get("/inspections?" + query, who)["records"];
    }
    // Covers two calendar years, voided rows included, and asks the server anew on each call, so
    // it can be used to compare the journal before and after a change.
    json year() { return records("from=2025-01-01&to=2026-12-31&includeVoided=1", admin); }
    json occurrences(const std::string& period) {
        return get("/maintenance/schedule?period=" + period + "&produces=inspection", admin)["occurrences"];
    }
    // A valid completion without defects. No date is sent; the planned date is expected to come
    // from the schedule.
    json complete_body(const std::string& lift, const std::string& period) {
        return {{"assetId", lift},           {"period", period},    {"produces", "inspection"},
                {"result", "Замечаний нет"}, {"hasDefects", false}, {"photos", json::array()}};
    }
};

}  // namespace

TEST_F(InspectionsTest, DemoJournalHoldsEveryKindOfRowAndLastMonthOpenForMechanic1) {
    const auto all = year();
    ASSERT_GT(all.size(), 10u);
    // pick gives null when no row matches, so each result is asserted before its fields are read.
    const auto open = pick(all, [&](const json& r) { return r["status"] == "planned"; });
    ASSERT_FALSE(open.is_null());
    EXPECT_EQ(open["period"], "2026-02");
    EXPECT_EQ(open["inspectorId"], petrov.user_id);
    for (const auto& r : all) {
        if (r["status"] == "planned") {
            EXPECT_EQ(r["inspectorId"], petrov.user_id) << r.dump();
        }
    }
    const auto voided = pick(all, [](const json& r) { return r["status"] == "void"; });
    ASSERT_FALSE(voided.is_null());
    EXPECT_EQ(voided["voidReason"], "Дубль записи");
    // Comparing the timestamps as text works because ISO times of one format sort in time order.
    // The row was printed first and voided later.
    EXPECT_LT(voided["exportedAt"].get<std::string>(), voided["voidedAt"].get<std::string>());
    // A defect still without a remedy note has to exist, since the remedy note test needs such a
    // row to write on.
    EXPECT_FALSE(pick(all, [](const json& r) {
                     return r["hasDefects"] == true && r["remedyNote"].is_null();
                 }).is_null());
    EXPECT_FALSE(pick(all, [](const json& r) { return r["remedyNote"].is_string(); }).is_null());
    EXPECT_FALSE(pick(all, [](const json& r) { return r["maintenanceId"].is_string(); }).is_null());
    EXPECT_FALSE(pick(all, [](const json& r) { return r["paperNumber"].is_string(); }).is_null());
    // Voided rows are left out unless asked for; the other company sees none of them.
    for (const auto& r : records("from=2025-01-01&to=2026-12-31", admin)) EXPECT_NE(r["status"], "void");
    EXPECT_TRUE(records("ids=" + voided["id"].get<std::string>() + "&includeVoided=1", other).empty());
}

TEST_F(InspectionsTest, AnOccurrenceCompletesOncePerLiftAndPeriod) {
    // Any lift still due in March will do; its date, name and address are then compared with the
    // record that completion creates.
    const auto due = pick(occurrences("2026-03"), [](const json& o) { return o["done"] == false; });
    ASSERT_FALSE(due.is_null());
    const std::string lift = due["assetId"];
    const auto first = send("POST", "/maintenance/schedule/complete", complete_body(lift, "2026-03"), admin);
    ASSERT_EQ(first.status, 201) << first.body;
    const auto record = first.json()["record"];
    EXPECT_EQ(record["status"], "done");
    EXPECT_EQ(record["plannedDate"], due["date"]);
    EXPECT_EQ(record["liftName"], due["liftName"]);
    EXPECT_EQ(record["objectAddress"], due["objectAddress"]);
    EXPECT_EQ(record["result"], "Замечаний нет");
    EXPECT_TRUE(record["signedAt"].is_string());
    // The schedule has to reflect the new record: the same occurrence now reads as done.
    EXPECT_TRUE(pick(occurrences("2026-03"), [&](const json& o) { return o["assetId"] == lift; })["done"]);

    refused(send("POST", "/maintenance/schedule/complete", complete_body(lift, "2026-03"), admin), 409,
            "already closed");
    // A voided row does not count: the month is due again and may be completed anew.
    ok("POST", "/inspections/void", {{"ids", {record["id"]}}, {"reason", "Ошибка в дате"}}, admin);
    // Voiding reopens the month, so the second completion below gets 201 where the one before the
    // voiding got 409.
    EXPECT_FALSE(pick(occurrences("2026-03"), [&](const json& o) { return o["assetId"] == lift; })["done"]);
    EXPECT_EQ(send("POST", "/maintenance/schedule/complete", complete_body(lift, "2026-03"), admin).status,
              201);

    // The month is closed again by now, so 400 in place of 409 shows that the kind is checked
    // before the state of the lift.
    refused(
        send("POST", "/maintenance/schedule/complete", with_produces(complete_body(lift, "2026-03")), admin),
        400, "invalid produces");
}

TEST_F(InspectionsTest, ResultTextFollowsTheDefectsRule) {
    const auto open = records("from=2026-02-01&to=2026-02-28", admin);
    std::vector<std::string> planned;
    for (const auto& r : open)
        if (r["status"] == "planned") planned.push_back(r["id"]);
    // Two open rows are needed: one for the refusals and the blank text, the other for a real
    // defect.
    ASSERT_GE(planned.size(), 2u);
    struct Case {
        bool defects;
        std::string text;
    };
    // With defects reported, an empty text, blanks alone or the standard "no remarks" phrase
    // describe nothing. The upper-case row requires the comparison to ignore case for Cyrillic
    // letters too.
    for (const auto& c :
         {Case{true, ""}, Case{true, "  "}, Case{true, "замечаний нет"}, Case{true, "ЗАМЕЧАНИЙ НЕТ"}}) {
        refused(send("POST", "/inspections/batch/complete",
                     {{"ids", {planned[0]}}, {"result", c.text}, {"hasDefects", c.defects}}, admin),
                422, "describe the defects");
    }
    // The refusals left this row open. Without defects, a blank result is replaced by the standard
    // phrase.
    const auto done =
        ok("POST", "/inspections/batch/complete", {{"ids", {planned[0]}}, {"result", "  "}}, admin);
    EXPECT_EQ(done["records"][0]["result"], "Замечаний нет");
    // A real description is kept, with the blanks around it trimmed.
    const auto defect =
        ok("POST", "/inspections/batch/complete",
           {{"ids", {planned[1]}}, {"result", " Скрип дверей "}, {"hasDefects", true}}, admin);
    EXPECT_EQ(defect["records"][0]["result"], "Скрип дверей");
}

TEST_F(InspectionsTest, DoneRowsAreNeverRewrittenAndMechanicsCloseOnlyTheirOwn) {
    std::vector<std::string> planned, done;
    // The second list takes every row that is not planned, so voided rows land in it as well.
    for (const auto& r : year()) (r["status"] == "planned" ? planned : done).push_back(r["id"]);
    ASSERT_GE(planned.size(), 2u);
    // The whole batch is checked first: a done row among planned ones closes nothing.
    refused(send("POST", "/inspections/batch/complete", {{"ids", {planned[0], done[0]}}}, admin), 409,
            "already closed");
    // The planned row stood first in the batch, so a server closing rows one by one would have
    // closed it before meeting the second.
    EXPECT_EQ(records("ids=" + planned[0], admin)[0]["status"], "planned");
    refused(send("POST", "/inspections/batch/complete", {{"ids", {"missing"}}}, admin), 404, "not found");
    json many = json::array();
    for (int i = 0; i < 201; ++i) many.push_back("id-" + std::to_string(i));
    // None of these 201 ids exists, yet the answer is 400 and not 404: the number of ids is
    // checked before any row is looked up.
    refused(send("POST", "/inspections/batch/complete", {{"ids", many}}, admin), 400, "records per request");

    // Another mechanic may not close mechanic1's rows; mechanic1 may, and signs them.
    EXPECT_EQ(send("POST", "/inspections/batch/complete", {{"ids", {planned[0]}}}, orlov).status, 403);
    // The row is still open because the other mechanic's attempt was refused, and the signature
    // names the one who closed it.
    const auto closed = ok("POST", "/inspections/batch/complete", {{"ids", {planned[0]}}}, petrov);
    EXPECT_EQ(closed["records"][0]["inspectorId"], petrov.user_id);
    EXPECT_EQ(closed["records"][0]["signedByName"], "Сергей Петров");
    refused(send("POST", "/inspections/batch/complete", {{"ids", {planned[0]}}}, petrov), 409,
            "already closed");
}

TEST_F(InspectionsTest, AnUnscheduledInspectionResentWithItsKeyWritesOneRow) {
    // Taking lift and object from one occurrence guarantees that they belong together; the
    // mismatch case below then changes only the object.
    const auto lift = occurrences("2026-03")[0];
    // Here the key travels in the body and not in an Idempotency-Key header.
    const json body{{"liftId", lift["assetId"]},   {"objectId", lift["objectId"]},
                    {"plannedDate", "2026-03-10"}, {"idempotencyKey", "7d4a2f0e-3c1b-4a57-9f0e-2b8c6d1e5a90"},
                    {"result", "Замечаний нет"},   {"hasDefects", false}};
    const auto before = year().size();
    const auto first = send("POST", "/inspections", body, dispatcher);
    ASSERT_EQ(first.status, 201) << first.body;
    const auto again = send("POST", "/inspections", body, dispatcher);
    // The repeat may answer with any success status; what counts is the same id and a journal
    // longer by exactly one row.
    EXPECT_LT(again.status, 300) << again.body;
    EXPECT_EQ(again.json()["id"], first.json()["id"]);
    EXPECT_EQ(year().size(), before + 1);
    EXPECT_EQ(first.json()["status"], "done");
    EXPECT_EQ(first.json()["period"], "2026-03");

    // Without the right, another object, or a lift of another company: refused.
    EXPECT_EQ(send("POST", "/inspections", with_key(body, "k-2"), petrov).status, 403);
    auto wrong = with_key(body, "k-3");
    wrong["objectId"] = "not-this-object";
    refused(send("POST", "/inspections", wrong, dispatcher), 400, "object mismatch");
    // A lift of another company is answered as if it did not exist, with 404 and not 403.
    EXPECT_EQ(send("POST", "/inspections", with_key(body, "k-4"), other).status, 404);
}

TEST_F(InspectionsTest, VoidingNeedsItsRightAReasonAndADoneRow) {
    const auto all = year();
    // One done row serves the whole test: each refusal must leave it done, or the valid voiding
    // further down would fail.
    const std::string done = pick(all, [](const json& r) { return r["status"] == "done"; })["id"];
    const std::string planned = pick(all, [](const json& r) { return r["status"] == "planned"; })["id"];
    EXPECT_EQ(send("POST", "/inspections/void", {{"ids", {done}}, {"reason", "Дубль записи"}}, petrov).status,
              403);
    // A dispatcher may write inspections, as the test above shows, but voiding is a separate
    // right.
    EXPECT_EQ(
        send("POST", "/inspections/void", {{"ids", {done}}, {"reason", "Дубль записи"}}, dispatcher).status,
        403);
    refused(send("POST", "/inspections/void", {{"ids", {done}}, {"reason", "   "}}, admin), 400,
            "reason is required");
    refused(send("POST", "/inspections/void", {{"ids", {planned}}, {"reason", "Дубль записи"}}, admin), 409,
            "only done");
    // The reason is stored without the blanks around it, and the time of voiding is recorded with
    // it.
    const auto voided =
        ok("POST", "/inspections/void", {{"ids", {done}}, {"reason", " Ошибка в дате "}}, admin);
    EXPECT_EQ(voided["records"][0]["status"], "void");
    EXPECT_EQ(voided["records"][0]["voidReason"], "Ошибка в дате");
    EXPECT_TRUE(voided["records"][0]["voidedAt"].is_string());
    refused(send("POST", "/inspections/void", {{"ids", {done}}, {"reason", "Дубль записи"}}, admin), 409,
            "voided");
    // Still there, with who and why.
    EXPECT_EQ(records("ids=" + done + "&includeVoided=1", admin)[0]["voidedByName"],
              voided["records"][0]["voidedByName"]);
    // Asking for a voided row by its id does not bring it back; includeVoided is still needed.
    EXPECT_TRUE(records("ids=" + done, admin).empty());
}

TEST_F(InspectionsTest, ARemedyNoteIsWrittenOnceOnADefectiveDoneRow) {
    const auto all = year();
    const std::string defective =
        pick(all, [](const json& r) { return r["hasDefects"] == true && r["remedyNote"].is_null(); })["id"];
    const std::string clean =
        pick(all, [](const json& r) { return r["status"] == "done" && r["hasDefects"] == false; })["id"];
    refused(send("PATCH", "/inspections/" + defective, {{"remedyNote", "  "}}, admin), 400,
            "remedy note is required");
    refused(send("PATCH", "/inspections/" + clean, {{"remedyNote", "Заменили"}}, admin), 409, "no defects");
    // A note sent together with a change of the result is refused as a whole. The valid note that
    // follows would get 409 if this one had been written.
    refused(send("PATCH", "/inspections/" + defective, {{"remedyNote", "x"}, {"result", "Иначе"}}, admin),
            409, "already closed");
    const auto noted = ok("PATCH", "/inspections/" + defective, {{"remedyNote", " Кнопка заменена "}}, admin);
    EXPECT_EQ(noted["remedyNote"], "Кнопка заменена");
    // Once written, a note is as fixed as the rest of the row, so a second one is refused.
    refused(send("PATCH", "/inspections/" + defective, {{"remedyNote", "Еще раз"}}, admin), 409,
            "already closed");
    EXPECT_EQ(send("PATCH", "/inspections/missing", {{"remedyNote", "x"}}, admin).status, 404);
}

TEST_F(InspectionsTest, PagesFollowOneStableOrderWithoutRepeats) {
    const auto all = year();
    json paged = json::array();
    // A page shorter than four ends the loop. With 12 rows, offsets 0, 4 and 8 give full pages and
    // offset 12 an empty one that stops it; with 10 rows, the page at offset 8 holds two and is
    // the last.
    for (int offset = 0;; offset += 4) {
        const auto page = get("/inspections?from=2025-01-01&to=2026-12-31&includeVoided=1&limit=4&offset=" +
                                  std::to_string(offset),
                              admin);
        EXPECT_EQ(page["total"], all.size());
        for (const auto& r : page["records"]) paged.push_back(r);
        if (page["records"].size() < 4) break;
    }
    // Equal content in equal order: a row skipped or repeated at a page border would show here.
    ASSERT_EQ(paged, all);
    std::set<std::string> ids;
    std::string last;
    for (const auto& r : all) {
        EXPECT_TRUE(ids.insert(r["id"].get<std::string>()).second);
        // A row counts by the day it was inspected or, while still open, by its planned day.
        const std::string day = r["inspectedAt"].is_string()
                                    ? r["inspectedAt"].get<std::string>().substr(0, 10)
                                    : r["plannedDate"].get<std::string>();
        // Only year and month are compared ("2026-02" against "2026-03"), so days within a month
        // may come in any order. The first pass compares with an empty string, which sorts before
        // everything.
        EXPECT_LE(last.substr(0, 7), day.substr(0, 7));
        last = day;
    }
    // Filters: by period and by lift.
    const std::string lift = all[0]["liftId"];
    const auto of_lift = records("liftIds=" + lift + "&includeVoided=1", admin);
    EXPECT_FALSE(of_lift.empty());
    // Strictly fewer rows, so the filter must really leave some out; this needs more than one lift
    // in the journal.
    EXPECT_LT(of_lift.size(), all.size());
    for (const auto& r : of_lift) EXPECT_EQ(r["liftId"], lift);
    const auto february = records("from=2026-02-01&to=2026-02-28&byPeriod=1", admin);
    EXPECT_FALSE(february.empty());
    for (const auto& r : february) EXPECT_EQ(r["period"], "2026-02");
    EXPECT_EQ(get("/inspections?limit=201", admin, 400)["field"], "limit");
}

TEST_F(InspectionsTest, ExportPrintsRowsAndVoidReasonsAndMarksTheFirstPrint) {
    // The PDF's text is read with an outside program. Where it is absent the whole test is
    // skipped, including the checks that do not need the text.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed; scripts/bootstrap installs it";
    }
    const json period{
        {"from", "2026-01-01"}, {"to", "2026-03-31"}, {"objectId", nullptr}, {"journalNumber", "7"}};
    // petrov may preview the print but is refused the real export below, so the two are covered by
    // different rights.
    const auto preview =
        client.send_json("POST", "/api/v1/inspections/export?preview=1", period, petrov.access);
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_EQ(preview.header("content-type"), "application/pdf");
    const auto after_preview = year();
    // Kept for later: this row must be unmarked after the preview and carry a print time after the
    // real export.
    const auto unprinted = pick(after_preview, [](const json& r) {
        return r["status"] == "done" && r["exportedAt"].is_null() && r["period"] == "2026-02";
    });
    ASSERT_FALSE(unprinted.is_null()) << "a preview marks nothing as printed";

    EXPECT_EQ(send("POST", "/inspections/export", period, petrov).status, 403);
    const auto printed = send("POST", "/inspections/export", period, admin);
    ASSERT_EQ(printed.status, 200) << printed.body;
    EXPECT_NE(printed.header("content-disposition").find("filename*=UTF-8''"), std::string::npos);
    EXPECT_EQ(printed.body.rfind("%PDF", 0), 0u);

    const auto text = pdf_text(printed.body);
    EXPECT_NE(text.find("Журнал периодического осмотра лифта"), std::string::npos);
    EXPECT_NE(text.find("Номер журнала: 7"), std::string::npos);
    EXPECT_NE(text.find("Дубль записи"), std::string::npos) << "the voided row's reason";
    EXPECT_NE(text.find("Не работает кнопка вызова"), std::string::npos) << "a row's result";
    EXPECT_NE(text.find("Лист заверения"), std::string::npos);
    // The responsible persons come from the company profile.
    EXPECT_NE(text.find("Волков Андрей Викторович"), std::string::npos) << "the certifying person";

    // The same row is read again by its id, so the change can only come from the export in
    // between.
    const auto marked = records("ids=" + unprinted["id"].get<std::string>(), admin)[0];
    EXPECT_TRUE(marked["exportedAt"].is_string());
    // A later print keeps the first moment.
    EXPECT_EQ(send("POST", "/inspections/export", period, admin).status, 200);
    // The second export printed the row again, yet its time must equal the one read after the
    // first.
    EXPECT_EQ(records("ids=" + unprinted["id"].get<std::string>(), admin)[0]["exportedAt"],
              marked["exportedAt"]);

    refused(send("POST", "/inspections/export", {{"from", "2020-01-01"}, {"to", "2020-12-31"}}, admin), 404,
            "no records");
    // Only mechanic1's still open February rows of one lift: planned, not performed.
    const auto open = pick(after_preview, [](const json& r) { return r["status"] == "planned"; });
    // An open row exists for this lift, so the answer differs from the plain "no records" of an
    // empty period, though both are 404.
    refused(send("POST", "/inspections/export",
                 {{"from", "2026-02-01"}, {"to", "2026-02-28"}, {"liftIds", {open["liftId"]}}}, admin),
            404, "planned only");
    refused(send("POST", "/inspections/export", {{"from", "2026-03-01"}, {"to", "2026-02-01"}}, admin), 400,
            "invalid from/to");
}

TEST_F(InspectionsTest, ALiftWithInspectionRowsCannotBeDeleted) {
    // Any row will do, since year() returns only lifts that have inspection rows.
    const std::string lift = year()[0]["liftId"];
    EXPECT_EQ(
        client.request("DELETE", "/api/v1/lifts/" + lift, "", {{"Authorization", "Bearer " + admin.access}})
            .status,
        409);
}

TEST_F(InspectionsTest, PhotosAreStoredAsTheCompanysOwnFileKeys) {
    const auto upload = [&](const SignIn& who) {
        // The header declares the boundary "----b", so delimiter lines in the body start with six
        // dashes, and the last one ends with two more.
        const std::string form =
            "------b\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\nmaintenance\r\n------b\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"p.png\"\r\nContent-Type: "
            "image/png\r\n\r\npng\r\n"
            "------b--\r\n";
        const auto res = client.request("POST", "/api/v1/upload", form,
                                        {{"Authorization", "Bearer " + who.access},
                                         {"Content-Type", "multipart/form-data; boundary=----b"}});
        EXPECT_EQ(res.status, 201) << res.body;
        return res.json()["fileKey"].get<std::string>();
    };
    const auto own = upload(admin);
    const auto foreign = upload(other);
    std::vector<std::string> planned;
    for (const auto& r : year())
        if (r["status"] == "planned") planned.push_back(r["id"]);
    ASSERT_FALSE(planned.empty());
    // Another company's key, a link to that file and a key that does not exist all get the same
    // answer, so a caller cannot learn whether a foreign file exists.
    for (const auto& bad : {foreign, std::string("/api/v1/files/") + foreign, std::string("nope")}) {
        refused(
            send("POST", "/inspections/batch/complete", {{"ids", {planned[0]}}, {"photos", {bad}}}, admin),
            400, "unknown file");
    }
    // The refusals left the row open. A photo sent as a link is stored as the bare key, so links
    // and keys end up in one form.
    const auto done = ok("POST", "/inspections/batch/complete",
                         {{"ids", {planned[0]}}, {"photos", {"/api/v1/files/" + own}}}, admin);
    EXPECT_EQ(done["records"][0]["photos"], json::array({own}));
}

TEST_F(InspectionsTest, AMechanicCompletesOnlyOccurrencesPlannedForThem) {
    // The schedule gives mechanicId as a string while sign-in gives a number, so the id is
    // converted before comparing.
    const std::string me = std::to_string(petrov.user_id);
    const auto list = occurrences("2026-03");
    const auto mine = pick(list, [&](const json& o) { return o["mechanicId"] == me && o["done"] == false; });
    // Occurrences with no mechanic are left out, so this one is surely planned for somebody else.
    const auto theirs = pick(list, [&](const json& o) {
        return o["mechanicId"] != me && o["mechanicId"] != "" && o["done"] == false;
    });
    ASSERT_FALSE(mine.is_null());
    ASSERT_FALSE(theirs.is_null());
    refused(
        send("POST", "/maintenance/schedule/complete", complete_body(theirs["assetId"], "2026-03"), petrov),
        403, "forbidden");
    // The same request on petrov's own occurrence goes through, so the 403 above came from whose
    // occurrence it was and not from the body.
    const auto done =
        send("POST", "/maintenance/schedule/complete", complete_body(mine["assetId"], "2026-03"), petrov);
    ASSERT_EQ(done.status, 201) << done.body;
    EXPECT_EQ(done.json()["record"]["inspectorId"], petrov.user_id);
    // The uk representative sees the journal but completes nothing.
    const auto uk = sign_in(client, "uk@demo.velmo.test");
    EXPECT_FALSE(records("from=2026-01-01&to=2026-12-31", uk).empty());
    // This occurrence is still open, as petrov's attempt was refused, so the 403 comes from the
    // role and not from a closed month.
    EXPECT_EQ(send("POST", "/maintenance/schedule/complete", complete_body(theirs["assetId"], "2026-03"), uk)
                  .status,
              403);
}
