// The plan engine through the API on a fixed day (Tuesday 10 March 2026, Moscow): the demo plan, cycle
// changes with their history, settings, lay-out, moves, hand-overs, pinned mechanics, rights, isolation.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "maintenance/cycle.h"
#include "support/demo_day.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

struct MaintenanceTest : DemoDayTest {
    // Members are initialised after the base class, so client is ready when this sign-in uses it.
    SignIn uk = sign_in(client, "uk@demo.velmo.test");

    // A part of an answer, by value: a loop over it must not outlive the answer.
    json items(const std::string& path, const SignIn& who, const char* key) { return get(path, who)[key]; }
    // An unknown title marks the test as failed but does not stop it: the caller goes on with an
    // empty id, so later failures may only follow from this one.
    std::string object_id(const std::string& title) {
        for (const auto& object : get("/objects", dispatcher)) {
            if (object["title"] == title) return object["id"];
        }
        ADD_FAILURE() << title;
        return "";
    }
    // The ids keep the order of the answer, and tests rely on it: in one house index 6 is the lift
    // without a cycle and another index the one with its own date.
    std::vector<std::string> lift_ids(const std::string& object) {
        std::vector<std::string> ids;
        for (const auto& lift : get("/objects/" + object + "/lifts", dispatcher)) ids.push_back(lift["id"]);
        return ids;
    }
    // Visits of a month keyed by lift: (date, mechanic) of its maintenance work.
    std::map<std::string, std::pair<std::string, std::string>> maintenance_days(const std::string& period) {
        // One entry per lift, so a second maintenance work of the same lift in the month would
        // overwrite the first. The mechanic is empty text for a visit that nobody is assigned to.
        std::map<std::string, std::pair<std::string, std::string>> out;
        for (const auto& visit : items("/maintenance/visits?period=" + period, dispatcher, "visits")) {
            for (const auto& work : visit["works"]) {
                if (work["produces"] == "maintenance")
                    out[work["assetId"]] = {visit["date"], visit["mechanicId"]};
            }
        }
        return out;
    }
    // Gives empty text when the lift has no maintenance that month, so comparing with a real slug
    // fails clearly.
    std::string slug(const std::string& period, const std::string& lift) {
        for (const auto& occurrence :
             items("/maintenance/schedule?period=" + period + "&produces=maintenance", dispatcher,
                   "occurrences")) {
            if (occurrence["assetId"] == lift) return occurrence["planSlug"];
        }
        return "";
    }
};

// A copy of `body` with `changes` merged in.
json with(json body, const json& changes) {
    // Merging follows the rules of a JSON merge patch: nested objects are merged, arrays are
    // replaced whole and a null removes the key. The body is a copy, so the caller's template can
    // be used again.
    body.merge_patch(changes);
    return body;
}

// Weekdays run from 1 for Monday, so below 6 is Monday to Friday. Monday 9 March is a day off and
// is named here, while the holiday on the 8th is a Sunday already. The date must be valid, since
// the result of day_of is used unchecked.
bool working(const std::string& date) {
    const auto day = *velmo::maintenance::day_of(date);
    return velmo::maintenance::iso_weekday(day) < 6 && date != "2026-03-09";
}

}  // namespace

TEST_F(MaintenanceTest, DemoPlanIsLaidOutWithinTheNormOnWorkingDays) {
    const auto settings = get("/maintenance/plan/settings", dispatcher);
    EXPECT_EQ(settings["liftsPerDay"], 3);
    EXPECT_EQ(settings["workdays"], json({1, 2, 3, 4, 5}));
    EXPECT_EQ(settings["planDay"], 25);
    EXPECT_TRUE(settings["configured"].get<bool>());
    std::map<std::string, json> months;
    // The months are gathered by name so that the checks do not depend on their order in the
    // answer.
    for (const auto& m : settings["months"]) months[m["period"]] = m["laidOutAt"];
    EXPECT_TRUE(months["2026-02"].is_string());
    EXPECT_TRUE(months["2026-03"].is_string());
    // Null means that the month has not been laid out; a lay-out run for April sets the stamp, as
    // a later test shows.
    EXPECT_TRUE(months["2026-04"].is_null());

    const auto regime = get("/maintenance/regime", dispatcher);
    EXPECT_EQ(regime["counts"]["assets"], 19);  // the decommissioned lift is not in service
    // Two of the 19 lifts have no cycle. They have no works, which is why the counts of the month
    // below start from 17.
    EXPECT_EQ(regime["counts"]["anchored"], 17);
    int own = 0;
    for (const auto& entry : regime["assets"]) {
        if (entry["source"] == "lift") {
            ++own;
            EXPECT_EQ(entry["cycleOrigin"], "contract");
        }
        // A lift without an anchor is let through, as there is nothing to count its next date
        // from.
        if (!entry["anchorDate"].is_null()) {
            EXPECT_TRUE(entry["nextDate"].is_string()) << entry.dump();
        }
    }
    EXPECT_EQ(own, 1);

    const auto visits = get("/maintenance/visits?period=2026-03", dispatcher);
    EXPECT_EQ(visits["counts"]["unassigned"], 2);
    EXPECT_EQ(visits["counts"]["works"], 34);  // 17 lifts: maintenance and inspection each
    // The records' demo step did mechanic1's visit of the 5th (3 lifts) and half of the one of the 6th.
    EXPECT_EQ(visits["counts"]["done"], 8);
    // Lifts are added up per day and mechanic, because the norm is for a mechanic's whole day and
    // not for one visit.
    std::map<std::pair<std::string, std::string>, int> load;
    std::set<std::string> kinds;
    int shifted = 0;
    for (const auto& visit : visits["visits"]) {
        EXPECT_TRUE(working(visit["date"])) << visit["date"];
        // A set, because a lift with both maintenance and inspection gives two works but counts
        // once against the norm.
        std::set<std::string> lifts;
        bool moved = false;
        for (const auto& work : visit["works"]) {
            lifts.insert(work["assetId"]);
            kinds.insert(work["planSlug"]);
            // One shifted work is enough to treat the whole visit as moved.
            moved = moved || work["shifted"].get<bool>();
            // The visit's description is made of its works' reasons.
            EXPECT_EQ(work["reason"], work["produces"] == "maintenance"
                                          ? work["planName"].get<std::string>() + " по годовому циклу ТО"
                                          : "Ежемесячный периодический осмотр");
        }
        shifted += moved;
        // Moved visits are kept out of the norm check, since the lay-out did not choose their day.
        // The others are summed, so visits to two houses with one and two lifts on the same day
        // make 3, which is just allowed.
        if (!moved) load[{visit["date"], visit["mechanicId"]}] += static_cast<int>(lifts.size());
    }
    // One moved by the plan's demo step; three by the records' step (a visit today, two done before it).
    EXPECT_EQ(shifted, 4);
    for (const auto& [key, lifts] : load) EXPECT_LE(lifts, 3) << key.first << " " << key.second;
    // Equality checks both sides: each of these kinds occurs in the month and no other does.
    EXPECT_EQ(kinds, (std::set<std::string>{"to-1", "to-3", "to-6", "to-12", "inspection"}));

    // The house whose cycle changed this month keeps last month's yearly maintenance.
    const auto fest = lift_ids(object_id("ЖК Фестивальный"));
    // February still reads the cycle that held then. If the plan were worked out from the current
    // cycle alone, this month would change its kind after the fact.
    EXPECT_EQ(slug("2026-02", fest[0]), "to-12");
    EXPECT_EQ(slug("2026-03", fest[0]), "to-1");

    // Holidays are in the work calendar.
    std::map<std::string, std::string> days;
    for (const auto& d : items("/workcal/days?from=2026-03-01&to=2026-03-31", petrov, "days"))
        days[d["date"]] = d["kind"];
    // These two days are the reason the working check above treats Monday the 9th as free.
    EXPECT_EQ(days["2026-03-08"], "holiday");
    EXPECT_EQ(days["2026-03-09"], "day_off");
    // A range that ends before it starts is an error and not an empty list.
    EXPECT_EQ(send("GET", "/workcal/days?from=2026-03-31&to=2026-03-01", json(), petrov).status, 400);
}

TEST_F(MaintenanceTest, CycleChangesHoldFromTheirMonthAndSkipOwnDates) {
    const auto sea = object_id("ЖК Морской");
    const auto sea_lifts = lift_ids(sea);
    // Kept from before the change, to prove later that the current month does not follow a cycle
    // that starts in April.
    const auto before = slug("2026-03", sea_lifts[0]);
    // The anchor lies in March but the change holds from April, so the anchor only sets the count
    // of months and not the start of the change. Preview and apply share this body, which makes
    // their results comparable.
    const json house{{"scope", {{"objectIds", {sea}}}},
                     {"anchor", {{"mode", "date"}, {"date", "2026-03-01"}}},
                     {"dayRule", {{"avoidWeekend", true}}},
                     {"source", "house"},
                     {"effectiveFrom", "2026-04-01"}};
    // The preview writes nothing; the lift with its own date and the one in the house without a cycle.
    auto preview = ok("POST", "/maintenance/schedule/preview", with(house, {{"months", 1}}), dispatcher);
    // The house has seven lifts: six are taken and the one with its own date is skipped.
    EXPECT_EQ(preview["assets"], 6);
    ASSERT_EQ(preview["skipped"].size(), 1u);
    EXPECT_EQ(preview["skipped"][0]["reason"], "ownRule");
    auto applied = ok("POST", "/maintenance/schedule/apply", house, dispatcher);
    EXPECT_EQ(applied["assets"], 6);
    // Anchor March: February yearly, May and November quarterly, August half-yearly; March keeps its kind.
    EXPECT_EQ(slug("2026-03", sea_lifts[0]), before);
    // Counting March as month 1, May is 3, August 6, November 9 and next February 12. The largest
    // of 12, 6 and 3 that divides the number names the kind, so 9 gives to-3, and April as month 2
    // gives to-1.
    EXPECT_EQ(slug("2026-05", sea_lifts[0]), "to-3");
    EXPECT_EQ(slug("2026-08", sea_lifts[0]), "to-6");
    EXPECT_EQ(slug("2026-11", sea_lifts[0]), "to-3");
    EXPECT_EQ(slug("2027-02", sea_lifts[0]), "to-12");
    EXPECT_EQ(slug("2026-04", sea_lifts[6]), "to-1");  // the lift that had no cycle now has one
    // The same again changes nothing; with resetOwn the fleet also takes the lift with its own date.
    EXPECT_EQ(ok("POST", "/maintenance/schedule/apply", house, dispatcher)["skipped"].size(), 7u);
    // No start month is given here. The scope is the whole fleet, so resetOwn is what lets the
    // lift with its own date be taken instead of skipped.
    const json fleet{{"scope", {{"all", true}}},
                     {"anchor", {{"mode", "date"}, {"date", "2026-01-15"}}},
                     {"source", "fleet"},
                     {"resetOwn", true}};
    // Equal to the number of lifts in service, so neither the lift with its own date nor those
    // without a cycle were left out.
    EXPECT_EQ(ok("POST", "/maintenance/schedule/apply", fleet, dispatcher)["assets"], 19);
    for (const auto& entry : items("/maintenance/regime", dispatcher, "assets")) {
        EXPECT_EQ(entry["anchorDate"], "2026-01-15");
        EXPECT_EQ(entry["source"], "fleet");
    }
    // The lift card sets its own date.
    const auto card = ok(
        "POST", "/maintenance/schedule/apply",
        {{"scope", {{"assetIds", {sea_lifts[2]}}}}, {"anchor", {{"mode", "date"}, {"date", "2025-11-05"}}}},
        dispatcher);
    // No source was sent, yet the entry read back below says "lift".
    EXPECT_EQ(card["assets"], 1);
    const auto entry = get("/maintenance/regime?assetId=" + sea_lifts[2], petrov)["assets"];
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_EQ(entry[0]["source"], "lift");
    EXPECT_EQ(entry[0]["anchorDate"], "2025-11-05");

    // An empty scope is refused and not read as the whole fleet; that has to be asked for with
    // "all".
    refused(send("POST", "/maintenance/schedule/apply",
                 {{"scope", json::object()}, {"anchor", {{"date", "2026-01-01"}}}}, dispatcher),
            400, "selector is empty");
    refused(send("POST", "/maintenance/schedule/apply",
                 {{"scope", {{"assetIds", {"nope"}}}}, {"anchor", {{"date", "2026-01-01"}}}}, dispatcher),
            404, "unknown asset");
    // The house is known, so this is not a 404; it just gives nothing to lay a cycle on.
    refused(send("POST", "/maintenance/schedule/preview",
                 {{"scope", {{"objectIds", {object_id("Новостройка на Конгрессной")}}}},
                  {"anchor", {{"date", "2026-01-01"}}}},
                 dispatcher),
            422, "nothing to preview");
    // February is before the month of the fixed day, and a cycle may not be changed for months
    // gone by.
    refused(send("POST", "/maintenance/schedule/apply", with(house, {{"effectiveFrom", "2026-02-01"}}),
                 dispatcher),
            400, "invalid");
    EXPECT_EQ(send("POST", "/maintenance/schedule/apply", house, petrov).status, 403);
}

TEST_F(MaintenanceTest, SettingsChangeAsAWholeAndLayOutFollowsThem) {
    // Only one setting is sent, and those left out keep their values, as the plan day shows.
    auto settings = ok("PUT", "/maintenance/plan/settings", {{"liftsPerDay", 2}}, dispatcher);
    EXPECT_EQ(settings["liftsPerDay"], 2);
    EXPECT_EQ(settings["planDay"], 25);
    // The workdays in this request are valid and only the norm is out of range. Together with the
    // read below it shows that one bad value stops the whole change and not just its own field.
    refused(
        send("PUT", "/maintenance/plan/settings", {{"workdays", {1, 2}}, {"liftsPerDay", 11}}, dispatcher),
        400, "invalid liftsPerDay");
    refused(send("PUT", "/maintenance/plan/settings", {{"workdays", json::array()}}, dispatcher), 400,
            "invalid workdays");
    EXPECT_EQ(get("/maintenance/plan/settings", dispatcher)["workdays"], json({1, 2, 3, 4, 5}));
    EXPECT_EQ(send("PUT", "/maintenance/plan/settings", {{"liftsPerDay", 4}}, petrov).status, 403);

    // A dry run tells the load and stores nothing.
    const auto dry =
        ok("POST", "/maintenance/plan/layout", {{"period", "2026-04"}, {"dryRun", true}}, dispatcher);
    // The dry run already works with the norm of 2 saved above, not with the demo's 3.
    EXPECT_EQ(dry["liftsPerDay"], 2);
    EXPECT_EQ(dry["unassigned"], 2);
    std::map<std::string, int> mechanics;
    for (const auto& m : dry["mechanics"]) mechanics[m["name"]] = m["lifts"];
    // The 12 and 3 lifts here and the 2 unassigned add up to the 17 lifts that have a cycle, so
    // none is lost in the lay-out.
    EXPECT_EQ(mechanics["Сергей Петров"], 12);
    EXPECT_EQ(mechanics["Дмитрий Орлов"], 3);
    // April is read by its place, so this depends on the settings listing February, March and
    // April in that order.
    EXPECT_TRUE(get("/maintenance/plan/settings", dispatcher)["months"][2]["laidOutAt"].is_null());

    const auto laid = ok("POST", "/maintenance/plan/layout", {{"period", "2026-04"}}, dispatcher);
    EXPECT_TRUE(laid["laidOutAt"].is_string());
    // Lifts are kept as sets per day and mechanic across visits. Unassigned visits share the empty
    // mechanic and are held to the norm as well.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> load;
    for (const auto& visit : items("/maintenance/visits?period=2026-04", dispatcher, "visits")) {
        const auto day = *velmo::maintenance::day_of(visit["date"].get<std::string>());
        EXPECT_LT(velmo::maintenance::iso_weekday(day), 6) << visit["date"];
        for (const auto& work : visit["works"])
            load[{visit["date"], visit["mechanicId"]}].insert(work["assetId"]);
    }
    // Two is the norm saved at the start of the test; the demo's 3 would let a stale setting pass
    // unnoticed.
    for (const auto& [key, lifts] : load) EXPECT_LE(lifts.size(), 2u) << key.first;

    // Laying out the current month again leaves past days and the hand-moved visit alone.
    const auto before = maintenance_days("2026-03");
    ok("POST", "/maintenance/plan/layout", {{"period", "2026-03"}}, dispatcher);
    const auto after = maintenance_days("2026-03");
    // Counts the past days that were compared, so the test cannot pass just because the month had
    // none.
    int kept = 0;
    for (const auto& [lift, at] : before) {
        // Dates written year first with leading zeros sort as text in calendar order, so a plain
        // comparison is enough.
        if (at.first < "2026-03-10") {
            EXPECT_EQ(after.at(lift), at) << lift;
            ++kept;
        }
        // A lift may get a new day from today on, or stay where it was, but may not be moved into
        // the past. A lift missing from the new plan makes at() throw.
        EXPECT_TRUE(after.at(lift).first >= "2026-03-10" || after.at(lift) == at) << lift;
    }
    EXPECT_GT(kept, 0);
    EXPECT_EQ(send("POST", "/maintenance/plan/layout", {{"period", "2026-04"}}, petrov).status, 403);
    // The month needs two digits, so "2026-4" is refused and not read as April.
    refused(send("POST", "/maintenance/plan/layout", {{"period", "2026-4"}}, dispatcher), 400,
            "invalid period");
}

TEST_F(MaintenanceTest, MovesKeepToTheMonthAndToOwnVisits) {
    const auto sunny = lift_ids(object_id("ЖК Солнечный"));
    const auto rash = lift_ids(object_id("Дом на Рашпилевской"));
    // Names the maintenance only. Requests below that leave out produces move the inspection of
    // the lift as well.
    const auto plain = [&](const std::string& lift, const std::string& to) {
        return json{{"produces", "maintenance"},
                    {"period", "2026-03"},
                    {"scope", {{"assetIds", {lift}}}},
                    {"shiftedTo", to}};
    };
    // The first target is one day past the end of March, the second one day before the fixed day,
    // so both edges of the allowed range are tried.
    refused(send("POST", "/maintenance/schedule/shift", plain(sunny[0], "2026-04-01"), dispatcher), 422,
            "inside the month");
    refused(send("POST", "/maintenance/schedule/shift", plain(sunny[0], "2026-03-09"), dispatcher), 422,
            "not before today");
    refused(send("POST", "/maintenance/schedule/shift", {{"period", "2026-03"}, {"shiftedTo", "2026-03-20"}},
                 dispatcher),
            400, "selector is empty");
    refused(send("POST", "/maintenance/schedule/shift", plain("nope", "2026-03-20"), dispatcher), 404,
            "unknown asset");

    // A Saturday is allowed (the client asks first); the inspection goes along; a lift without cycle has no
    // work.
    const auto bc = lift_ids(object_id("Бизнес-центр «Кубань»"));
    // One lift can be moved and the other has no work. The request still succeeds and tells the
    // outcome lift by lift, in the order the lifts were sent.
    const auto moved =
        ok("POST", "/maintenance/schedule/shift",
           {{"period", "2026-03"}, {"scope", {{"assetIds", {sunny[1], bc[1]}}}}, {"shiftedTo", "2026-03-14"}},
           dispatcher)["results"];
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_FALSE(moved[0].contains("reason"));
    EXPECT_EQ(moved[1]["reason"], "no occurrence");
    bool found = false;
    for (const auto& visit : items("/maintenance/visits?period=2026-03", dispatcher, "visits")) {
        if (visit["date"] != "2026-03-14") continue;
        found = true;
        // The two works are the maintenance and the inspection of the one lift that could be
        // moved.
        ASSERT_EQ(visit["works"].size(), 2u);
        for (const auto& work : visit["works"]) EXPECT_TRUE(work["shifted"].get<bool>());
    }
    // Without this the loop would pass if no visit stood on that day.
    EXPECT_TRUE(found);
    // A new lay-out keeps the moved lift where it was put.
    ok("POST", "/maintenance/plan/layout", {{"period", "2026-03"}}, dispatcher);
    // The lay-out itself uses working days, so finding the lift on a Saturday shows that the move
    // was respected and not chosen again by chance.
    EXPECT_EQ(maintenance_days("2026-03")[sunny[1]].first, "2026-03-14");

    // plan.own: a mechanic moves the date of own visits only, and never drops.
    ok("POST", "/maintenance/schedule/shift", plain(sunny[2], "2026-03-20"), petrov);
    EXPECT_EQ(maintenance_days("2026-03")[sunny[2]].first, "2026-03-20");
    // This house is served by the other mechanic; the body is otherwise the same as the accepted
    // one.
    refused(send("POST", "/maintenance/schedule/shift", plain(rash[0], "2026-03-20"), petrov), 403,
            "own visit only");
    // The lift is the mechanic's own, so the refusal is about dropping and not about whose visit
    // it is. A single assetId stands in for a scope here.
    refused(send("POST", "/maintenance/schedule/shift",
                 {{"period", "2026-03"}, {"assetId", sunny[2]}, {"drop", true}}, petrov),
            403, "moves the date only");
    // The same move was accepted from the mechanic above, so only the right of the sender can be
    // the reason.
    EXPECT_EQ(send("POST", "/maintenance/schedule/shift", plain(sunny[2], "2026-03-20"), uk).status, 403);

    // A planner drops a work: it leaves the visits and is listed as dropped.
    ok("POST", "/maintenance/schedule/shift",
       {{"period", "2026-03"}, {"assetId", sunny[3]}, {"drop", true}, {"reason", "Лифт на ремонте"}},
       dispatcher);
    EXPECT_EQ(maintenance_days("2026-03").count(sunny[3]), 0u);
    const auto schedule = get("/maintenance/schedule?period=2026-03&produces=maintenance", dispatcher);
    // The list is asked for maintenance only, so one dropped lift gives one entry.
    ASSERT_EQ(schedule["dropped"].size(), 1u);
    EXPECT_EQ(schedule["dropped"][0]["dropReason"], "Лифт на ремонте");
}

TEST_F(MaintenanceTest, HandOversGoPerMonthAndMechanicsSeeTheirOwn) {
    const auto sunny_id = object_id("ЖК Солнечный");
    const auto sunny = lift_ids(sunny_id);
    const auto orlov_id = std::to_string(orlov.user_id);
    // The house is named beside its lifts. Cases below swap single fields of this body, so each
    // refusal comes from the swapped field.
    const json hand{
        {"mechanicId", orlov.user_id}, {"period", "2026-03"}, {"assetIds", sunny}, {"objectId", sunny_id}};
    // The answer counts lifts: 4, although each of them has an inspection next to its maintenance.
    EXPECT_EQ(ok("POST", "/maintenance/schedule/assign", hand, dispatcher)["assigned"], 4);
    // Only the month sent moves; the next assign takes the other month of a visit.
    EXPECT_EQ(maintenance_days("2026-03")[sunny[0]].second, orlov_id);
    // February is still with the first mechanic, because a hand-over is kept for each month
    // separately.
    EXPECT_EQ(maintenance_days("2026-02")[sunny[0]].second, std::to_string(petrov.user_id));
    ok("POST", "/maintenance/schedule/assign", with(hand, {{"period", "2026-02"}}), dispatcher);
    EXPECT_EQ(maintenance_days("2026-02")[sunny[0]].second, orlov_id);
    for (const auto& visit : items("/maintenance/visits?period=2026-03", dispatcher, "visits")) {
        if (visit["objectId"] == sunny_id) {
            EXPECT_EQ(visit["mechanicName"], "Дмитрий Орлов");
        }
    }

    // A mechanic reads only own visits, whatever is asked.
    const auto own =
        get("/maintenance/visits?period=2026-03&mechanicId=" + std::to_string(petrov.user_id), orlov);
    // The other mechanic has visits this month after the hand-over, so an empty list would mean
    // that the filter won over the sender's own id.
    ASSERT_FALSE(own["visits"].empty());
    for (const auto& visit : own["visits"]) EXPECT_EQ(visit["mechanicId"], orlov_id);
    // The schedule is narrowed to the sender in the same way, even with no mechanic named in the
    // query.
    for (const auto& o : items("/maintenance/schedule?period=2026-03", orlov, "occurrences"))
        EXPECT_EQ(o["mechanicId"], orlov_id);

    const auto sea = lift_ids(object_id("ЖК Морской"));
    // The dispatcher is a real user of this company, but not one who can be given visits.
    refused(send("POST", "/maintenance/schedule/assign", with(hand, {{"mechanicId", dispatcher.user_id}}),
                 dispatcher),
            400, "unknown mechanic");
    // No house is named in this request, so the lifts are compared with each other. In the next
    // one the house is named and the lift is compared with it, which gives a different message.
    refused(send("POST", "/maintenance/schedule/assign",
                 {{"mechanicId", orlov.user_id}, {"period", "2026-03"}, {"assetIds", {sunny[0], sea[0]}}},
                 dispatcher),
            400, "must belong to one object");
    refused(send("POST", "/maintenance/schedule/assign", with(hand, {{"assetIds", {sea[0]}}}), dispatcher),
            400, "must belong to the object");
    // This is the lift without a cycle, so there is no work of the month to hand over.
    refused(send("POST", "/maintenance/schedule/assign",
                 {{"mechanicId", orlov.user_id}, {"period", "2026-03"}, {"assetIds", {sea[6]}}}, dispatcher),
            422, "no occurrence");
    EXPECT_EQ(send("POST", "/maintenance/schedule/assign", hand, petrov).status, 403);
}

TEST_F(MaintenanceTest, PinnedMechanicsDecideWhoseMonthsFollow) {
    const auto fest = object_id("ЖК Фестивальный");
    const auto fest_lifts = lift_ids(fest);
    // Nobody is pinned to the house yet, so its April visits have no mechanic. This is the state
    // that the pin has to change.
    EXPECT_EQ(maintenance_days("2026-04")[fest_lifts[0]].second, "");
    EXPECT_EQ(send("PUT", "/maintenance/assignment/objects/" + fest,
                   {{"mechanicId", std::to_string(orlov.user_id)}}, dispatcher)
                  .status,
              204);
    const auto pins = get("/maintenance/assignment?objectIds=" + fest, dispatcher)["objects"];
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0]["mechanic"]["name"], "Дмитрий Орлов");
    // April has not been laid out and no lay-out is run here, so the month follows the pin at
    // once.
    EXPECT_EQ(maintenance_days("2026-04")[fest_lifts[0]].second, std::to_string(orlov.user_id));
    // The unassigned count falls to zero, so the lifts of this house were the only ones without a
    // mechanic.
    EXPECT_EQ(get("/maintenance/visits?period=2026-04", dispatcher)["counts"]["unassigned"], 0);

    refused(send("PUT", "/maintenance/assignment/objects/" + fest, {{"mechanicId", uk.user_id}}, dispatcher),
            400, "unknown mechanic");
    EXPECT_EQ(send("PUT", "/maintenance/assignment/objects/" + fest, {{"mechanicId", orlov.user_id}}, petrov)
                  .status,
              403);
    // Another company's object is not there.
    EXPECT_EQ(send("PUT", "/maintenance/assignment/objects/" + fest, {{"mechanicId", nullptr}}, other).status,
              404);
    // A null mechanic takes the pin away. The key has to be sent with its null, so the body is
    // written out and not built by merging, which would remove it.
    EXPECT_EQ(
        send("PUT", "/maintenance/assignment/objects/" + fest, {{"mechanicId", nullptr}}, dispatcher).status,
        204);
    // The house is still listed after the pin is gone, with null in place of the mechanic.
    EXPECT_TRUE(
        get("/maintenance/assignment?objectIds=" + fest, dispatcher)["objects"][0]["mechanic"].is_null());
}

TEST_F(MaintenanceTest, AnotherCompanySeesNothingOfThePlan) {
    const auto regime = get("/maintenance/regime", other);
    // The other company has one lift of its own without a cycle, so its plan is empty for lack of
    // a cycle and not for lack of lifts.
    EXPECT_EQ(regime["counts"]["assets"], 1);
    EXPECT_EQ(regime["counts"]["anchored"], 0);
    EXPECT_TRUE(get("/maintenance/visits?period=2026-03", other)["visits"].empty());
    // Settings can be read before any were saved; the flag tells that state apart.
    EXPECT_FALSE(get("/maintenance/plan/settings", other)["configured"].get<bool>());
    // The ids are read through the dispatcher, so the requests below carry a real lift of the
    // first company.
    const auto sunny = lift_ids(object_id("ЖК Солнечный"));
    // The answer is the same as for a made-up id, so the sender cannot tell that the lift exists
    // elsewhere.
    refused(send("POST", "/maintenance/schedule/shift",
                 {{"period", "2026-03"}, {"assetId", sunny[0]}, {"shiftedTo", "2026-03-20"}}, other),
            404, "unknown asset");
    refused(send("POST", "/maintenance/schedule/apply",
                 {{"scope", {{"assetIds", {sunny[0]}}}}, {"anchor", {{"date", "2026-01-01"}}}}, other),
            404, "unknown asset");
}
