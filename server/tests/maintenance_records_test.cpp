// Maintenance records through the API on a fixed day (Tuesday 10 March 2026, Moscow): closing visits,
// completing plan works under lost answers, the rules of PATCH, who sees what and the warehouse.
#include <gtest/gtest.h>

#include <set>

#include "support/demo_day.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

struct RecordsTest : DemoDayTest {
    // The query is glued on as it stands, so it must begin with "&". The list is returned by value
    // and outlives the answer it was cut from.
    json visits(const std::string& period, const SignIn& who, const std::string& query = "") {
        return get("/maintenance/visits?period=" + period + query, who)["visits"];
    }
    // A visit of `who` in `period` not done, holding at least `lifts` lifts with open works.
    json open_visit(const std::string& period, const SignIn& who, std::size_t lifts) {
        // The set counts lifts, not works: a lift whose maintenance and inspection are both open
        // adds one. The plan gives mechanicId as text while user_id is a number, hence the
        // conversion.
        return pick(visits(period, who), [&](const json& v) {
            std::set<std::string> open;
            for (const auto& w : v["works"])
                if (!w["done"].get<bool>()) open.insert(w["assetId"].get<std::string>());
            return v["mechanicId"] == std::to_string(who.user_id) && open.size() >= lifts;
        });
    }
    // Keeps the order of the works and takes each lift once, so lifts[0] and lifts[1] are two
    // different lifts even when the first two works belong to the same one.
    static std::vector<std::string> open_lifts(const json& visit) {
        std::vector<std::string> out;
        for (const auto& w : visit["works"]) {
            const std::string id = w["assetId"];
            if (!w["done"].get<bool>() && std::find(out.begin(), out.end(), id) == out.end())
                out.push_back(id);
        }
        return out;
    }
    // The query here follows the "?" directly, so unlike the one for visits it starts without "&".
    json records(const std::string& query, const SignIn& who) { return get("/maintenance?" + query, who); }
};

// The default is an inspection without remarks. Passing defects as true needs a text of its own,
// because the no-remarks phrase is refused as a description of defects.
json lift_entry(const std::string& id, bool defects = false, const std::string& result = "Замечаний нет") {
    return {{"assetId", id}, {"inspection", {{"hasDefects", defects}, {"result", result}}}};
}

}  // namespace

TEST_F(RecordsTest, AVisitClosesItsLiftsOnceAndSkipsALiftWithoutWork) {
    // A house with a lift outside the plan (no cycle, so no work this month) and a visit of two open lifts.
    const auto regime = get("/maintenance/regime", admin)["assets"];
    // Both conditions must hold for the same house, or the request below could not mix closable
    // lifts with an idle one. A null anchorDate marks a lift without a cycle.
    const auto visit = pick(visits("2026-03", petrov), [&](const json& v) {
        return open_lifts(v).size() >= 2 && !pick(regime, [&](const json& a) {
                                                 return a["objectId"] == v["objectId"] &&
                                                        a["anchorDate"].is_null();
                                             }).is_null();
    });
    // pick answers null when nothing fits, so the test stops here if the demo data no longer has
    // such a house.
    ASSERT_FALSE(visit.is_null());
    const auto lifts = open_lifts(visit);
    const std::string object = visit["objectId"];
    // The search above only told that an idle lift exists; the same condition is run again to get
    // the lift itself.
    const auto idle =
        pick(regime, [&](const json& a) { return a["objectId"] == object && a["anchorDate"].is_null(); });

    // Three entries go in: one without remarks, one with defects and one with nothing to close.
    // Only the first two can become records.
    const json body = {{"objectId", object},
                       {"period", "2026-03"},
                       {"date", "2026-03-10"},
                       {"lifts",
                        {lift_entry(lifts[0]), lift_entry(lifts[1], true, "Скрип дверей кабины"),
                         lift_entry(idle["assetId"])}},
                       {"report", "Смазаны направляющие"},
                       {"idempotencyKey", "5d0c7a52-8f41-4c55-9a6e-0b7d2f3e1a01"}};
    const auto first = send("POST", "/maintenance/visits/complete", body, petrov);
    ASSERT_EQ(first.status, 200) << first.body;
    const auto answer = first.json();
    // A lift without work does not fail the request: it is named in skipped and the others are
    // closed.
    EXPECT_EQ(answer["skipped"], json::array({idle["assetId"]}));
    EXPECT_EQ(answer["closed"].size(), 2u);
    // One record and one inspection for each closed lift, so three lifts sent and one skipped make
    // two of both. The counts are asserted because the loops below would pass on empty lists.
    ASSERT_EQ(answer["records"].size(), 2u);
    ASSERT_EQ(answer["inspections"].size(), 2u);
    std::set<std::string> record_ids;
    for (const auto& r : answer["records"]) {
        EXPECT_EQ(r["status"], "completed");
        EXPECT_EQ(r["period"], "2026-03");
        EXPECT_EQ(r["report"], "Смазаны направляющие");
        // Records give the performer as a number, unlike the text mechanicId of visits, so it is
        // compared without conversion.
        EXPECT_EQ(r["performerId"], petrov.user_id);
        EXPECT_TRUE(r["signedAt"].is_string());
        // The ids are gathered first because the inspections point back to their records by
        // maintenanceId.
        record_ids.insert(r["id"].get<std::string>());
    }
    for (const auto& i : answer["inspections"]) {
        EXPECT_EQ(i["status"], "done");
        EXPECT_TRUE(record_ids.count(i["maintenanceId"].get<std::string>())) << i.dump();
        // The flag must follow the lift it was sent for: true for lifts[1] and false for the other
        // one.
        EXPECT_EQ(i["hasDefects"], i["liftId"] == lifts[1]);
    }
    // The plan reads both lifts done.
    for (const auto& w : pick(visits("2026-03", petrov), [&](const json& v) {
             return v["date"] == visit["date"] && v["objectId"] == object;
         })["works"]) {
        if (w["assetId"] == lifts[0] || w["assetId"] == lifts[1])
            EXPECT_TRUE(w["done"].get<bool>()) << w.dump();
    }

    // The answer was lost: the same body under the same key gets the same answer and writes nothing.
    const auto count = records("month=2026-03&byPeriod=1&objectId=" + object, admin).size();
    const auto again = send("POST", "/maintenance/visits/complete", body, petrov);
    ASSERT_EQ(again.status, 200) << again.body;
    // The whole answer is compared, record ids included, so a second closing that made new records
    // would show here.
    EXPECT_EQ(again.json(), answer);
    EXPECT_EQ(records("month=2026-03&byPeriod=1&objectId=" + object, admin).size(), count);
    // The same key with another body is refused.
    auto changed = body;
    // Only the report differs while the key stays, which tells a changed request apart from a
    // resend.
    changed["report"] = "Другой отчет";
    EXPECT_EQ(send("POST", "/maintenance/visits/complete", changed, petrov).status, 422);
    // A new send (new key) of the closed lifts finds nothing open: no second record.
    changed["idempotencyKey"] = "5d0c7a52-8f41-4c55-9a6e-0b7d2f3e1a02";
    // The new key makes this a fresh request, judged by the plan as it now stands. With the lifts
    // already done it still answers 200 with no records, where completing a single planned work a
    // second time is refused with 409.
    const auto late = send("POST", "/maintenance/visits/complete", changed, petrov);
    ASSERT_EQ(late.status, 200) << late.body;
    EXPECT_TRUE(late.json()["records"].empty());
    EXPECT_EQ(records("month=2026-03&byPeriod=1&objectId=" + object, admin).size(), count);
}

TEST_F(RecordsTest, AVisitOfTwoMonthsIsClosedOneMonthAtATime) {
    // Last month's visit still open, closed today: the request names last month.
    const auto carried = open_visit("2026-02", petrov, 1);
    ASSERT_FALSE(carried.is_null());
    const auto lifts = open_lifts(carried);
    // The list takes in the open lifts of the visit and no others, which is why the answer may
    // skip none.
    json list = json::array();
    for (const auto& id : lifts) list.push_back(lift_entry(id));
    // Period and date are separate matters: the period names the month whose works are closed, the
    // date is the day of the visit. Here they lie in different months on purpose.
    const json body = {{"objectId", carried["objectId"]},
                       {"period", "2026-02"},
                       {"date", "2026-03-10"},
                       {"lifts", list},
                       {"report", nullptr},
                       {"idempotencyKey", "feb-1"}};
    const auto feb = send("POST", "/maintenance/visits/complete", body, petrov);
    ASSERT_EQ(feb.status, 200) << feb.body;
    EXPECT_TRUE(feb.json()["skipped"].empty());
    for (const auto& r : feb.json()["records"]) EXPECT_EQ(r["period"], "2026-02");
    // The same lifts' works of this month are a separate request with its own key, and are accepted.
    auto march = body;
    // The key has to change along with the period. Under "feb-1" the changed body would be refused
    // as another request with a used key.
    march["period"] = "2026-03";
    march["idempotencyKey"] = "mar-1";
    const auto res = send("POST", "/maintenance/visits/complete", march, petrov);
    ASSERT_EQ(res.status, 200) << res.body;
    for (const auto& r : res.json()["records"]) EXPECT_EQ(r["period"], "2026-03");
    EXPECT_TRUE(pick(visits("2026-02", petrov),
                     [&](const json& v) {
                         // The visit is looked up by its old date and house, so the check also
                         // needs a visit closed in March to stay on its February day.
                         return v["date"] == carried["date"] && v["objectId"] == carried["objectId"];
                     })["works"][0]["done"]
                    .get<bool>());
}

TEST_F(RecordsTest, VisitCompletionRefusals) {
    // Two open visits of different mechanics supply both the houses and the lifts for the cases,
    // so a case can mix one's house with the other's lift.
    const auto mine = open_visit("2026-03", petrov, 1);
    const auto theirs = open_visit("2026-03", orlov, 1);
    ASSERT_FALSE(mine.is_null());
    ASSERT_FALSE(theirs.is_null());
    const std::string lift = open_lifts(mine)[0];
    // Date and idempotency key are left out, so these refusals do not depend on them. The house
    // and the lift entry are separate arguments because some cases need a pair that does not
    // match.
    const auto body = [&](const json& object, const json& entry) {
        return json{{"objectId", object}, {"period", "2026-03"}, {"lifts", {entry}}, {"report", nullptr}};
    };
    // who points at a sign-in of the fixture, which outlives the table. An empty phrase names no
    // text to expect, so the status carries that case.
    struct Case {
        const char* what;
        json body;
        const SignIn* who;
        int status;
        const char* phrase;
    };
    // Each request is meant to break one rule. The phrase for defects is in lower case, unlike the
    // default of lift_entry, and still counts as no description. The lift of another house is sent
    // by the administrator so that ownership cannot be the reason, while in the next case house
    // and lift agree and only the sender is wrong.
    const Case cases[] = {
        {"defects without text", body(mine["objectId"], lift_entry(lift, true, "замечаний нет")), &petrov,
         422, "describe the defects"},
        {"lift of another house", body(theirs["objectId"], lift_entry(lift)), &admin, 400,
         "must belong to the object"},
        {"someone else's visit", body(theirs["objectId"], lift_entry(open_lifts(theirs)[0])), &petrov, 403,
         "own visit only"},
        {"no completion right", body(mine["objectId"], lift_entry(lift)), &dispatcher, 403, ""},
        {"another company", body(mine["objectId"], lift_entry(lift)), &other, 404, "unknown object"},
        {"no lifts", json{{"objectId", mine["objectId"]}, {"period", "2026-03"}, {"lifts", json::array()}},
         &petrov, 400, "invalid lifts"},
    };
    for (const auto& c : cases) {
        // The check sits in a shared helper, so without the trace a failure would not tell which
        // row of the table it came from.
        SCOPED_TRACE(c.what);
        refused(send("POST", "/maintenance/visits/complete", c.body, *c.who), c.status, c.phrase);
    }
    // Nothing of the refused requests was written.
    EXPECT_FALSE(pick(visits("2026-03", petrov),
                      [&](const json& v) {
                          return v["date"] == mine["date"] && v["objectId"] == mine["objectId"];
                      })["works"][0]["done"]
                     .get<bool>());
}

TEST_F(RecordsTest, APlannedWorkCompletesOnceAndALostAnswerIsReplayed) {
    const auto occurrences =
        get("/maintenance/schedule?period=2026-03&produces=maintenance&mine=1", petrov)["occurrences"];
    // Any open work of the mechanic will do; the demo has closed some of this month's already, so
    // the first one listed cannot be taken blindly.
    const auto due = pick(occurrences, [](const json& o) { return o["done"] == false; });
    ASSERT_FALSE(due.is_null());
    // The report is padded with spaces on purpose: the record must hold it trimmed. No date is
    // sent either.
    const json body = {{"assetId", due["assetId"]},
                       {"period", "2026-03"},
                       {"produces", "maintenance"},
                       {"report", "  Заменены башмаки  "},
                       {"reportMediaUrls", json::array()}};
    // For a planned work the key travels in a header, while closing a visit takes it in the body
    // as idempotencyKey.
    const Headers key{{"Idempotency-Key", "0b6f5a8e-1c2d-4e3f-8a9b-7c6d5e4f3a21"}};
    const auto first = send("POST", "/maintenance/schedule/complete", body, petrov, key);
    // This path answers 201 for the created record, and the replay below must repeat the 201 too.
    // Closing a visit answers 200.
    ASSERT_EQ(first.status, 201) << first.body;
    const auto record = first.json()["records"][0];
    EXPECT_EQ(record["status"], "completed");
    EXPECT_EQ(record["report"], "Заменены башмаки");
    // The same lift is assetId in the plan and liftId in the record.
    EXPECT_EQ(record["liftId"], due["assetId"]);
    // With no date in the request, the record takes the date the plan gave the work.
    EXPECT_EQ(record["date"], due["date"]);
    EXPECT_TRUE(record["signedAt"].is_string());
    // The answer was lost: the same key gives the same record, not "already completed".
    const auto again = send("POST", "/maintenance/schedule/complete", body, petrov, key);
    ASSERT_EQ(again.status, 201) << again.body;
    // Equal ids show that the replay returned the stored record and did not make a second one.
    EXPECT_EQ(again.json()["records"][0]["id"], record["id"]);
    // A new completion of the same work is refused; the plan reads it done.
    refused(send("POST", "/maintenance/schedule/complete", body, petrov), 409, "already completed");
    EXPECT_TRUE(pick(get("/maintenance/schedule?period=2026-03&produces=maintenance", admin)["occurrences"],
                     [&](const json& o) { return o["assetId"] == due["assetId"]; })["done"]
                    .get<bool>());
    EXPECT_EQ(get("/maintenance/" + record["id"].get<std::string>(), petrov)["id"], record["id"]);

    // Someone else's work; a lift without work this month; an unknown kind.
    const auto theirs =
        pick(get("/maintenance/schedule?period=2026-03&produces=maintenance", admin)["occurrences"],
             [&](const json& o) {
                 return o["done"] == false && o["mechanicId"] == std::to_string(orlov.user_id);
             });
    // Needs an open work of the other mechanic. A done one could be refused for being completed
    // before ownership is looked at.
    ASSERT_FALSE(theirs.is_null());
    auto other_body = body;
    // The body is changed step by step from here and goes without a key, so none of these requests
    // can be taken for a replay.
    other_body["assetId"] = theirs["assetId"];
    refused(send("POST", "/maintenance/schedule/complete", other_body, petrov), 403, "own visit only");
    const auto idle = pick(get("/maintenance/regime", admin)["assets"],
                           [](const json& a) { return a["anchorDate"].is_null(); });
    // Sent by the administrator, because a mechanic could be stopped by the own-visit rule before
    // the plan is searched.
    other_body["assetId"] = idle["assetId"];
    refused(send("POST", "/maintenance/schedule/complete", other_body, admin), 422, "no occurrence");
    // The idle lift stays in the body, so a 400 in place of the 422 above shows that the kind is
    // checked before the plan is searched.
    other_body["produces"] = "repair";
    refused(send("POST", "/maintenance/schedule/complete", other_body, admin), 400, "invalid produces");
}

TEST_F(RecordsTest, PatchKeepsClosedRowsAsTheyAre) {
    // Without includeVoided the voided rows cannot be counted on in a list, so it is named in both
    // queries. The voided row comes from February, the other two from March.
    const auto all = records("month=2026-03&byPeriod=1&includeVoided=1", admin);
    const auto planned = pick(all, [](const json& r) { return r["status"] == "planned"; });
    const auto completed = pick(all, [](const json& r) { return r["status"] == "completed"; });
    const auto voided = pick(records("month=2026-02&includeVoided=1", admin),
                             [](const json& r) { return r["status"] == "voided"; });
    // The table below points at these three rows, so each has to exist before it is built.
    ASSERT_FALSE(planned.is_null());
    ASSERT_FALSE(completed.is_null());
    ASSERT_FALSE(voided.is_null());
    const auto path = [](const json& r) { return "/maintenance/" + r["id"].get<std::string>(); };
    struct Case {
        const char* what;
        // The rows are locals declared before the table, so the pointers stay good for the whole
        // loop.
        const json* row;
        json body;
        int status;
        const char* phrase;
    };
    // All of these are sent by the administrator, so the state of the row or the value sent is the
    // reason and not a missing right. An empty media list is refused like a text: naming the field
    // is enough. The stale case sends a stamp from 2000, which cannot match the row.
    const Case cases[] = {
        {"report on a completed row", &completed, {{"report", "Дописано"}}, 409, "already closed"},
        {"media on a completed row", &completed, {{"reportMediaUrls", json::array()}}, 409, "already closed"},
        {"back to planned", &completed, {{"status", "planned"}}, 409, "cannot return to planned"},
        {"edit of a completed row",
         &completed,
         {{"description", "Исправлено"}},
         409,
         "only a planned record"},
        {"report on a voided row", &voided, {{"report", "Дописано"}}, 409, "voided"},
        {"unknown status", &planned, {{"status", "done"}}, 400, "invalid status"},
        {"stale row",
         &planned,
         {{"report", "x"}, {"expectedUpdatedAt", "2000-01-01T00:00:00.000Z"}},
         409,
         "record has changed"},
        {"unknown lift", &planned, {{"liftId", "no-such-lift"}}, 404, "unknown asset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        refused(send("PATCH", path(*c.row), c.body, admin), c.status, c.phrase);
    }
    // The row is compared whole with the copy taken before the loop, so a refused request that
    // changed even one field would be noticed.
    EXPECT_EQ(get(path(completed), admin), completed);

    // A mechanic may not edit fields, another mechanic does not see the row at all.
    refused(send("PATCH", path(planned), {{"workType", "ТО-3"}}, petrov), 403, "forbidden");
    // The answer is 404 and not 403, so the other mechanic does not learn that the record exists.
    EXPECT_EQ(send("PATCH", path(planned), {{"report", "x"}}, orlov).status, 404);
    // Edits of a planned row by a holder of update.any; then its performer reports and completes it.
    const auto edited =
        send("PATCH", path(planned), {{"description", "Проверить ловители"}, {"date", "2026-03-12"}}, admin);
    ASSERT_EQ(edited.status, 200) << edited.body;
    EXPECT_EQ(edited.json()["description"], "Проверить ловители");
    EXPECT_EQ(edited.json()["date"], "2026-03-12");
    // The new date stays within March, and the period is unchanged by the edit.
    EXPECT_EQ(edited.json()["period"], "2026-03");
    // A report alone does not close the row; it stays planned and can be written again.
    const auto saved = send("PATCH", path(planned), {{"report", "Частично: ждем запчасть"}}, petrov);
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.json()["status"], "planned");
    // Report and status go in one request. Sent after completion, the report would be refused as
    // in the table above.
    const auto done =
        send("PATCH", path(planned), {{"report", "Ловители проверены"}, {"status", "completed"}}, petrov);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(done.json()["status"], "completed");
    EXPECT_EQ(done.json()["report"], "Ловители проверены");
    // Completing through PATCH signs the record just as the two completion requests do.
    EXPECT_TRUE(done.json()["signedAt"].is_string());
    // The plan must agree with the record whichever way the work was closed, so it is read again
    // by lift.
    EXPECT_TRUE(pick(get("/maintenance/schedule?period=2026-03&produces=maintenance", admin)["occurrences"],
                     [&](const json& o) { return o["assetId"] == planned["liftId"]; })["done"]
                    .get<bool>());
}

TEST_F(RecordsTest, AMechanicSeesOnlyOwnRecordsAndVisitsWhateverTheQuery) {
    // The administrator's list is the measure: the mechanic sends the same query below, so a
    // shorter list can only come from the narrowing by person.
    const auto everyone = records("month=2026-02&byPeriod=1&includeVoided=1", admin);
    const auto theirs = pick(everyone, [&](const json& r) { return r["performerId"] == orlov.user_id; });
    ASSERT_FALSE(theirs.is_null());
    const auto mine = records("month=2026-02&byPeriod=1&includeVoided=1", petrov);
    ASSERT_FALSE(mine.empty());
    // Strictly fewer, because the other mechanic's record found above is in the full list and must
    // be absent from this one.
    EXPECT_LT(mine.size(), everyone.size());
    for (const auto& r : mine) EXPECT_EQ(r["performerId"], petrov.user_id) << r.dump();
    // Naming a lift served by the other mechanic must not widen the view. The list may be empty,
    // which is fine here.
    for (const auto& r :
         records("lift_id=" + theirs["liftId"].get<std::string>() + "&includeVoided=1", petrov))
        EXPECT_EQ(r["performerId"], petrov.user_id) << r.dump();
    get("/maintenance/" + theirs["id"].get<std::string>(), petrov, 404);
    // The filter asks for the other mechanic's visits, but the sender's own id decides what comes
    // back.
    for (const auto& v : visits("2026-03", petrov, "&mechanicId=" + std::to_string(orlov.user_id)))
        EXPECT_EQ(v["mechanicId"], std::to_string(petrov.user_id));
    // The dispatcher plans, so sees every visit; the other company sees no record of this one.
    EXPECT_FALSE(pick(visits("2026-03", dispatcher), [&](const json& v) {
                     return v["mechanicId"] == std::to_string(orlov.user_id);
                 }).is_null());
    // A list of another company's records is empty, while a single record asked for by id is 404.
    EXPECT_TRUE(records("month=2026-02&includeVoided=1", other).empty());
    get("/maintenance/" + theirs["id"].get<std::string>(), other, 404);
    get("/maintenance?objectId=x", admin, 400);
}

TEST_F(RecordsTest, WarehouseReadsAreScopedToTheCompany) {
    const auto items = get("/warehouse/items", petrov)["items"];
    ASSERT_GE(items.size(), 2u);
    // Write-offs for maintenance records (the demo spends on a ticket too).
    json writeoffs = json::array();
    const auto all = get("/warehouse/transactions?type=writeoff", petrov)["transactions"];
    for (const auto& t : all) {
        // A write-off spent on a ticket has no maintenance record, so only those with a text id
        // are kept.
        if (t["maintenanceRecordId"].is_string()) writeoffs.push_back(t);
    }
    ASSERT_FALSE(writeoffs.empty());
    const std::string record = writeoffs[0]["maintenanceRecordId"];
    const auto spent = get("/warehouse/transactions?maintenanceRecordId=" + record, petrov)["transactions"];
    // The sizes match only while the demo's maintenance write-offs all belong to one record. A
    // write-off added for a second record would break this line and not the filter.
    EXPECT_EQ(spent.size(), writeoffs.size());
    for (const auto& t : spent) {
        EXPECT_EQ(t["type"], "writeoff");
        // Each transaction must name an item the company can list, so the two answers fit
        // together.
        EXPECT_FALSE(pick(items, [&](const json& i) { return i["id"] == t["itemId"]; }).is_null());
    }
    EXPECT_EQ(get("/maintenance/" + record, admin)["status"], "completed");
    // The other company gets ordinary answers with empty lists, even when it names a real record.
    // The account signed in below has no right to the warehouse and is refused instead.
    EXPECT_TRUE(get("/warehouse/items", other)["items"].empty());
    EXPECT_TRUE(get("/warehouse/transactions?maintenanceRecordId=" + record, other)["transactions"].empty());
    const auto uk = sign_in(client, "uk@demo.velmo.test");
    get("/warehouse/items", uk, 403);
}

