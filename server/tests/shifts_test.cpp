// The duty schedule through the API on a fixed moment (Tuesday 10 March 2026, 12:00 in Moscow): the
// demo schedule, overlap reads, batch keys, rights, swaps, colours and names taken from the record.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/demo_day.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// Tests the shift routes by writing through the API and reading the schedule back to see what was
// stored. The fixture's helpers split the work: entry builds one shift, add posts a batch, shifts
// reads a range, and find and count_of look through January to May as the administrator. first_gap
// turns a list of shifts into the uncovered hours of one Moscow day for the demo schedule test.
// Many checks compare a count or a shift before and after a request, so the order of the calls in
// a test matters.
struct ShiftsTest : DemoDayTest {
    SignIn uk = sign_in(client, "uk@demo.velmo.test");

    // `start`, `end` and `more` go into the query as they are. A plus sign in an offset must
    // therefore be given as %2B, and `more` has to begin with an ampersand.
    json shifts(const std::string& start, const std::string& end, const SignIn& who,
                const std::string& more = "") {
        const auto res = client.get("/api/v1/shifts?start=" + start + "&end=" + end + more, who.access);
        EXPECT_EQ(res.status, 200) << res.body;
        return res.json();
    }
    // One shift of `user` from `start` to `end` (UTC instants), added by `who`.
    static json entry(const SignIn& user, const std::string& start, const std::string& end,
                      const std::string& key = "", const std::string& type = "work") {
        // The name and role are false on purpose. Every shift built here carries them, so a server
        // that took them from the request would fail the name and role test.
        json e{{"userId", user.user_id},       {"type", type},   {"startTime", start}, {"endTime", end},
               {"employeeName", "Кто угодно"}, {"role", "admin"}};
        // Without a key the field is left out altogether, not sent empty.
        if (!key.empty()) e["idempotencyKey"] = key;
        return e;
    }
    // A vector turns into a JSON array even when it holds a single entry, which a braced list does
    // not guarantee.
    json add(const SignIn& who, const std::vector<json>& entries) {
        return ok("POST", "/shifts/batch", {{"shifts", entries}}, who);
    }
    // Reads the stored state afresh and gives null when no shift has this id, which is how the
    // tests see that a deletion held. Shifts outside the range read here are not found.
    json find(const std::string& id) {
        for (const auto& s : shifts("2026-01-01T00:00:00Z", "2026-06-01T00:00:00Z", admin))
            if (s["id"] == id) return s;
        return nullptr;
    }
    // Only meaningful as a comparison, because the demo schedule already gives people shifts in
    // this range.
    std::size_t count_of(const SignIn& user) {
        return shifts("2026-01-01T00:00:00Z", "2026-06-01T00:00:00Z", admin,
                      "&user_id=" + std::to_string(user.user_id))
            .size();
    }
};

// Hours of a Moscow day (UTC+3, no clock changes) covered by no shift: the first run of them.
std::pair<int, int> first_gap(const json& all, int day_of_march) {
    // The day starts at 21:00 UTC of the day before.
    const std::int64_t base = (day_of_march - 1) * 24 - 3;
    // `base` is the start of the day in hours since 1 March 00:00 UTC. For 10 March it is 9 * 24 -
    // 3 = 213, which is 21:00 UTC on 9 March.
    std::vector<int> count(24, 0);
    for (const auto& s : all) {
        // Cuts month, day and hour from fixed positions of a UTC timestamp and ignores the
        // minutes, so coverage is exact only for shifts that begin and end on the hour.
        const auto hours = [](const std::string& iso) {  // hours since 2026-03-01T00:00Z
            const int month = std::stoi(iso.substr(5, 2));
            const int day = std::stoi(iso.substr(8, 2));
            const int hour = std::stoi(iso.substr(11, 2));
            // Knows February, March and April 2026 only; any other month would be counted as
            // April. 28 February 21:00 gives (-28 + 28 - 1) * 24 + 21 = -3, the same as `base` for
            // 1 March.
            const int days_before = month == 2 ? -28 : month == 3 ? 0 : 31;
            return static_cast<std::int64_t>((days_before + day - 1) * 24 + hour);
        };
        const auto from = hours(s["startTime"]) - base;
        const auto to = hours(s["endTime"]) - base;
        // Slot h covers the time from h to h + 1, and touching ends do not count. A night from
        // 20:00 the day before to 08:00 has from = -4 and to = 8, so it fills slots 0 to 7.
        for (int h = 0; h < 24; ++h)
            if (from < h + 1 && to > h) ++count[h];
    }
    int start = -1;
    for (int h = 0; h < 24; ++h) {
        if (count[h] == 0 && start < 0) start = h;
        // The first covered hour after a gap ends the search, so later gaps of the same day are
        // not reported. With nobody on before 08:00 the result is {0, 8}.
        if (count[h] != 0 && start >= 0) return {start, h};
    }
    // A gap still open at midnight ends at 24. A day without gaps gives {-1, -1}, which callers
    // recognise by the negative start.
    return {start, start < 0 ? -1 : 24};
}

}  // namespace

TEST_F(ShiftsTest, DemoScheduleHasSomeoneOnNowAndDaysOfEveryCoverage) {
    // 09:00 UTC is 12:00 in Moscow, the fixed moment of these tests; a window of one second asks
    // who is on right then.
    const auto now = shifts("2026-03-10T09:00:00Z", "2026-03-10T09:00:01Z", petrov);
    ASSERT_FALSE(now.empty());

    const auto months = shifts("2026-02-01T00:00:00Z", "2026-05-01T00:00:00Z", petrov);
    std::map<std::string, int> types;
    std::map<std::string, std::set<int>> colors;
    std::set<std::string> months_seen;
    for (const auto& s : months) {
        ++types[s["type"]];
        // Collects colours in a set for each name, so a person shown in two colours would end up
        // with a set of two.
        colors[s["employeeName"]].insert(s["colorIndex"].get<int>());
        months_seen.insert(s["startTime"].get<std::string>().substr(0, 7));
    }
    EXPECT_EQ(types["vacation"], 7);
    EXPECT_EQ(types["sick"], 1);
    EXPECT_EQ(types["duty"], 1);
    EXPECT_GT(types["work"], 60);
    EXPECT_EQ(months_seen,
              (std::set<std::string>{"2026-01", "2026-02", "2026-03", "2026-04"}));  // a night into 1 Feb
    ASSERT_EQ(colors.size(), 3u);
    std::set<int> distinct;
    for (const auto& [name, set] : colors) {
        EXPECT_EQ(set.size(), 1u) << name;
        distinct.insert(*set.begin());
    }
    // Three people and three different colours: together with one colour each, this means nobody
    // shares a colour.
    EXPECT_EQ(distinct.size(), 3u);

    // March has days closed round the clock, days with nobody after the day shift, and days with a
    // window in the middle.
    const auto march = shifts("2026-02-28T00:00:00Z", "2026-04-01T00:00:00Z", petrov);
    std::set<std::string> kinds;
    // The range read above starts on 28 February because the Moscow day of 1 March begins at 21:00
    // UTC on the 28th.
    for (int day = 1; day <= 31; ++day) {
        const auto [from, to] = first_gap(march, day);
        // The order of the tests matters: a day with nobody at all is {0, 24} and counts as
        // "before", not "after". A window is a gap that neither starts at midnight nor runs to the
        // end of the day.
        kinds.insert(from < 0 ? "closed" : from == 0 ? "before" : to == 24 ? "after" : "window");
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"closed", "before", "after", "window"}));
}

TEST_F(ShiftsTest, ShiftsAreFoundByOverlapSoANightBegunYesterdayShowsToday) {
    // 20:00 on 19 March to 08:00 on 20 March, Moscow.
    const auto night =
        add(admin, {entry(petrov, "2026-03-19T17:00:00Z", "2026-03-20T05:00:00Z")})["shifts"][0];
    const auto id = night["id"];
    const auto has = [&](const json& list) {
        for (const auto& s : list)
            if (s["id"] == id) return true;
        return false;
    };
    const std::string mine = "&user_id=" + std::to_string(petrov.user_id);
    // The window is the Moscow day of 20 March, from 21:00 UTC to 21:00 UTC. The shift began four
    // hours before it, so a search by start time alone would miss it.
    EXPECT_TRUE(has(shifts("2026-03-19T21:00:00Z", "2026-03-20T21:00:00Z", orlov)));        // 20 March
    EXPECT_TRUE(has(shifts("2026-03-18T21:00:00Z", "2026-03-19T21:00:00Z", orlov, mine)));  // 19 March
    // The last second of the shift still overlaps. Together with the next two checks this fixes
    // both ranges as half-open, so one that ends at the moment another starts does not touch it.
    EXPECT_TRUE(has(shifts("2026-03-20T04:59:59Z", "2026-03-20T05:00:00Z", orlov)));
    EXPECT_FALSE(has(shifts("2026-03-20T05:00:00Z", "2026-03-20T09:00:00Z", orlov)));  // ends as that starts
    EXPECT_FALSE(has(shifts("2026-03-19T12:00:00Z", "2026-03-19T17:00:00Z", orlov)));  // starts as that ends
    // The same window that found the shift above, now limited to another person, so only the
    // filter can hide it.
    EXPECT_FALSE(has(shifts("2026-03-19T21:00:00Z", "2026-03-20T21:00:00Z", orlov,
                            "&user_id=" + std::to_string(orlov.user_id))));
    // Offsets are read as moments.
    EXPECT_TRUE(has(shifts("2026-03-20T00:00:00%2B03:00", "2026-03-21T00:00:00%2B03:00", orlov)));

    // In order: no end, a start that is not a time, an end before the start, and a range of more
    // than 14 months.
    for (const auto& query : {"start=2026-03-20T00:00:00Z", "start=yesterday&end=2026-03-20T00:00:00Z",
                              "start=2026-03-20T00:00:00Z&end=2026-03-19T00:00:00Z",
                              "start=2025-01-01T00:00:00Z&end=2026-03-19T00:00:00Z"}) {
        EXPECT_EQ(client.get(std::string("/api/v1/shifts?") + query, orlov.access).status, 400) << query;
    }
}

TEST_F(ShiftsTest, BatchKeysReplayTheSameEntryAndRefuseAnotherOne) {
    const auto before = count_of(orlov);
    // Each entry has a key of its own, so a resend can be matched entry by entry and not only as a
    // whole batch.
    const std::vector<json> week{entry(orlov, "2026-03-23T05:00:00Z", "2026-03-23T17:00:00Z", "k-23"),
                                 entry(orlov, "2026-03-24T05:00:00Z", "2026-03-24T17:00:00Z", "k-24")};
    const auto first = add(admin, week);
    EXPECT_EQ(first["created"], 2);
    ASSERT_EQ(first["shifts"].size(), 2u);

    // The answer was lost; the same form is sent again: the same shifts, nothing new.
    const auto again = add(admin, week);
    // Nothing is created, yet the answer still lists both shifts in the order they were sent, so a
    // client that lost the first answer gets the same ids.
    EXPECT_EQ(again["created"], 0);
    EXPECT_EQ(again["shifts"][0]["id"], first["shifts"][0]["id"]);
    EXPECT_EQ(again["shifts"][1]["id"], first["shifts"][1]["id"]);
    // The same moment written with an offset is the same entry.
    EXPECT_EQ(add(admin, {entry(orlov, "2026-03-23T08:00:00+03:00", "2026-03-23T20:00:00+03:00",
                                "k-23")})["created"],
              0);
    EXPECT_EQ(count_of(orlov), before + 2);

    // A key that made one shift never stands for another: employee, time or type changed.
    const std::vector<json> changed{
        entry(petrov, "2026-03-23T05:00:00Z", "2026-03-23T17:00:00Z", "k-23"),
        entry(orlov, "2026-03-23T17:00:00Z", "2026-03-24T05:00:00Z", "k-23"),
        entry(orlov, "2026-03-23T05:00:00Z", "2026-03-23T17:00:00Z", "k-23", "duty"),
    };
    // Each round puts a good entry with the unused key k-25 before the conflicting one. The
    // reported index is therefore 1, counted from zero, and the good entry shows whether a refused
    // batch leaves anything behind.
    for (const auto& body : changed) {
        const auto res =
            send("POST", "/shifts/batch",
                 {{"shifts", {entry(orlov, "2026-03-25T05:00:00Z", "2026-03-25T17:00:00Z", "k-25"), body}}},
                 admin);
        EXPECT_EQ(res.status, 422) << res.body;
        EXPECT_EQ(res.json()["code"], "shifts/key_reused");
        EXPECT_EQ(res.json()["data"]["index"], 1);
    }
    EXPECT_EQ(count_of(orlov), before + 2);  // not even the good entry was written

    // One key twice in one batch: once when the entries agree, refused when they differ.
    const auto twice = add(admin, {entry(orlov, "2026-03-26T05:00:00Z", "2026-03-26T17:00:00Z", "k-26"),
                                   entry(orlov, "2026-03-26T05:00:00Z", "2026-03-26T17:00:00Z", "k-26")});
    EXPECT_EQ(twice["created"], 1);
    // Both places in the answer refer to one shift, so the answer still lines up with the request
    // although only one was created.
    EXPECT_EQ(twice["shifts"][0]["id"], twice["shifts"][1]["id"]);
    // The two entries differ only in their start, 05:00 against 06:00, and that is enough to make
    // the shared key a conflict.
    EXPECT_EQ(send("POST", "/shifts/batch",
                   {{"shifts",
                     {entry(orlov, "2026-03-27T05:00:00Z", "2026-03-27T17:00:00Z", "k-27"),
                      entry(orlov, "2026-03-27T06:00:00Z", "2026-03-27T17:00:00Z", "k-27")}}},
                   admin)
                  .status,
              422);

    // A deleted shift does not come back with a late resend of its batch.
    const std::string gone = first["shifts"][0]["id"];
    EXPECT_EQ(send("DELETE", "/shifts/" + gone, json(), admin).status, 204);
    // The server still remembers k-23 after its shift was deleted. It neither creates that shift
    // again nor lists it, so only the shift of k-24 comes back.
    const auto late = add(admin, week);
    EXPECT_EQ(late["created"], 0);
    EXPECT_EQ(late["shifts"].size(), 1u);
    EXPECT_TRUE(find(gone).is_null());

    // Whole-request checks.
    const auto written = count_of(orlov);
    // A valid entry except for the person, who belongs to another company and is reported as
    // unknown.
    auto stranger = entry(orlov, "2026-04-01T05:00:00Z", "2026-04-01T17:00:00Z");
    stranger["userId"] = other.user_id;
    json many = json::array();
    for (int i = 0; i < 201; ++i)
        many.push_back(entry(orlov, "2026-04-01T05:00:00Z", "2026-04-01T17:00:00Z"));
    // Each row breaks one rule. Equal start and end count as an end before the start, and 1 April
    // 05:00 to 3 April 06:00 is 49 hours, too long for one shift. Arrays are spelled out because a
    // braced list with one value can be read as that value itself.
    const std::vector<std::pair<json, std::string>> bad{
        {json::array(), "shifts/empty"},
        {many, "shifts/too_many"},
        {json::array({entry(orlov, "2026-04-01T05:00:00Z", "2026-04-01T05:00:00Z")}),
         "shifts/end_before_start"},
        {json::array({entry(orlov, "2026-04-01T05:00:00Z", "2026-04-03T06:00:00Z")}), "shifts/too_long"},
        {json::array({entry(orlov, "2026-04-01T05:00:00Z", "2026-04-01T17:00:00Z", "", "party")}),
         "request/invalid_field"},
        {json::array({stranger}), "shifts/unknown_user"},
    };
    for (const auto& [entries, code] : bad) {
        const auto res = send("POST", "/shifts/batch", {{"shifts", entries}}, admin);
        EXPECT_GE(res.status, 400) << code;
        EXPECT_EQ(res.json()["code"], code) << res.body;
    }
    // Taken after all the refusals, so a single entry written by any of them would show here.
    EXPECT_EQ(count_of(orlov), written);
}

TEST_F(ShiftsTest, WithoutManagingEveryoneAPersonWritesOnlyTheirOwnShifts) {
    const auto petrovs =
        add(admin, {entry(petrov, "2026-03-28T05:00:00Z", "2026-03-28T17:00:00Z")})["shifts"][0];
    const auto orlovs =
        add(admin, {entry(orlov, "2026-03-28T17:00:00Z", "2026-03-29T05:00:00Z")})["shifts"][0];
    const std::string mine = "/shifts/" + petrovs["id"].get<std::string>();
    const std::string his = "/shifts/" + orlovs["id"].get<std::string>();
    const json move_to_orlov{{"userId", orlov.user_id}};
    const json later{{"startTime", "2026-03-28T06:00:00Z"}};
    const json own_entry{
        {"shifts", json::array({entry(petrov, "2026-03-30T05:00:00Z", "2026-03-30T17:00:00Z")})}};
    const json his_entry{
        {"shifts", json::array({entry(orlov, "2026-03-30T05:00:00Z", "2026-03-30T17:00:00Z")})}};

    // `who` points at sign-ins held by the fixture, which outlive the table.
    struct Case {
        const char* what;
        const SignIn* who;
        std::string method, path;
        json body;
        int status;
    };
    // The rows run in order against the same two shifts, so they cannot be shuffled freely:
    // deleting `mine` has to come last, because earlier rows edit it and offer it for a swap. The
    // administrator's change to duty is what the check at the end expects to find.
    const std::vector<Case> cases{
        {"mechanic adds his own", &petrov, "POST", "/shifts/batch", own_entry, 200},
        {"mechanic adds another's", &petrov, "POST", "/shifts/batch", his_entry, 403},
        {"mechanic edits his own", &petrov, "PATCH", mine, later, 200},
        {"mechanic hands his own to another", &petrov, "PATCH", mine, move_to_orlov, 403},
        {"mechanic edits another's", &petrov, "PATCH", his, later, 403},
        {"mechanic recolours another",
         &petrov,
         "PATCH",
         "/shifts/color",
         {{"userId", orlov.user_id}, {"colorIndex", 1}},
         403},
        {"mechanic recolours himself",
         &petrov,
         "PATCH",
         "/shifts/color",
         {{"userId", petrov.user_id}, {"colorIndex", 1}},
         200},
        {"mechanic swaps",
         &petrov,
         "POST",
         "/shifts/swap",
         {{"shiftAId", petrovs["id"]}, {"shiftBId", orlovs["id"]}},
         403},
        {"dispatcher without the right swaps",
         &dispatcher,
         "POST",
         "/shifts/swap",
         {{"shiftAId", petrovs["id"]}, {"shiftBId", orlovs["id"]}},
         403},
        {"dispatcher edits a mechanic's", &dispatcher, "PATCH", his, later, 403},
        {"representative without the schedule", &uk, "POST", "/shifts/batch", own_entry, 403},
        {"another company's administrator", &other, "PATCH", his, later, 404},
        {"mechanic deletes another's", &petrov, "DELETE", his, json(), 403},
        {"administrator edits anyone's", &admin, "PATCH", his, {{"type", "duty"}}, 200},
        {"mechanic deletes his own", &petrov, "DELETE", mine, json(), 204},
    };
    for (const auto& c : cases) {
        const auto res = send(c.method, c.path, c.body, *c.who);
        EXPECT_EQ(res.status, c.status) << c.what << ": " << res.body;
        // A person of the same company gets 403 with one common code. The other company's
        // administrator gets 404, as if the shift did not exist.
        if (c.status == 403) {
            EXPECT_EQ(res.json()["code"], "forbidden") << c.what;
        }
    }
    EXPECT_EQ(
        client.get("/api/v1/shifts?start=2026-03-01T00:00:00Z&end=2026-03-02T00:00:00Z", uk.access).status,
        403);
    // Reading is allowed for the other company's administrator, but the list holds only that
    // company's shifts.
    EXPECT_TRUE(shifts("2026-03-01T00:00:00Z", "2026-04-01T00:00:00Z", other).empty());
    // The refused writes left his shift as it was.
    const auto kept = find(orlovs["id"]);
    // The start is still 17:00, so none of the refused edits that asked for 06:00 got through;
    // duty comes from the one permitted edit.
    EXPECT_EQ(kept["userId"], orlov.user_id);
    EXPECT_EQ(kept["startTime"], "2026-03-28T17:00:00.000Z");
    EXPECT_EQ(kept["type"], "duty");
}

TEST_F(ShiftsTest, SwapExchangesPeopleWithTheirColoursAndRecolouringTakesEveryShift) {
    const auto a = add(admin, {entry(petrov, "2026-03-31T05:00:00Z", "2026-03-31T17:00:00Z")})["shifts"][0];
    const auto b = add(
        admin, {entry(dispatcher, "2026-03-31T17:00:00Z", "2026-04-01T05:00:00Z", "", "duty")})["shifts"][0];
    // The swap check compares colours, and with equal ones it would pass even if the colours had
    // not moved.
    ASSERT_NE(a["colorIndex"], b["colorIndex"]);
    const json pair{{"shiftAId", a["id"]}, {"shiftBId", b["id"]}};

    const auto swapped = ok("POST", "/shifts/swap", pair, admin, {{"Idempotency-Key", "swap-1"}})["shifts"];
    // `was` is the same shift before the swap and `took` is the shift whose person it received:
    // person, name, role and colour must come from `took`, times and type from `was`.
    const auto check = [&](const json& now, const json& was, const json& took) {
        EXPECT_EQ(now["userId"], took["userId"]);
        EXPECT_EQ(now["employeeName"], took["employeeName"]);
        EXPECT_EQ(now["role"], took["role"]);
        EXPECT_EQ(now["colorIndex"], took["colorIndex"]);
        EXPECT_EQ(now["startTime"], was["startTime"]);  // times and type stay
        EXPECT_EQ(now["type"], was["type"]);
    };
    check(find(a["id"]), a, b);
    check(find(b["id"]), b, a);
    EXPECT_EQ(swapped[0]["userId"], dispatcher.user_id);

    // The same request again (a lost answer) changes nothing; swapping back is a new request.
    ok("POST", "/shifts/swap", pair, admin, {{"Idempotency-Key", "swap-1"}});
    // Had the repeated key swapped once more, shift a would be back with its first person and this
    // check would fail.
    check(find(a["id"]), a, b);
    ok("POST", "/shifts/swap", pair, admin, {{"Idempotency-Key", "swap-2"}});
    // With a as both arguments this asks for the original state, so a new key really did swap the
    // pair back.
    check(find(a["id"]), a, a);

    EXPECT_EQ(
        send("POST", "/shifts/swap", {{"shiftAId", a["id"]}, {"shiftBId", a["id"]}}, admin).json()["code"],
        "shifts/same_shift");
    EXPECT_EQ(send("POST", "/shifts/swap", {{"shiftAId", a["id"]}, {"shiftBId", "nope"}}, admin).status, 404);

    // One colour per employee: a recolouring reaches every shift of that person and no one else's.
    const auto res = ok("PATCH", "/shifts/color", {{"userId", petrov.user_id}, {"colorIndex", 11}}, admin);
    // Counted after the second swap, when shift a is his again. The count includes the demo
    // schedule's shifts, so the new colour must reach far more than the ones added here.
    EXPECT_EQ(res["updated"].get<std::size_t>(), count_of(petrov));
    for (const auto& s : shifts("2026-02-01T00:00:00Z", "2026-05-01T00:00:00Z", admin)) {
        if (s["userId"] == petrov.user_id) {
            EXPECT_EQ(s["colorIndex"], 11) << s["id"];
        } else {
            EXPECT_NE(s["colorIndex"], 11) << s["id"];
        }
    }
    // A batch's colour becomes the employee's; two colours for one employee in one batch are refused.
    auto blue = entry(orlov, "2026-04-02T05:00:00Z", "2026-04-02T17:00:00Z");
    blue["colorIndex"] = 8;
    add(admin, {blue});
    // His colour stays at 11 although a colleague's has just changed.
    EXPECT_EQ(find(a["id"])["colorIndex"], 11);
    // Only one shift was sent with colour 8, but every shift of that person in the range must now
    // show it, the older ones included.
    for (const auto& s : shifts("2026-03-01T00:00:00Z", "2026-05-01T00:00:00Z", admin,
                                "&user_id=" + std::to_string(orlov.user_id)))
        EXPECT_EQ(s["colorIndex"], 8);
    // The second entry gets a day of its own, so the two differ in time and the only thing to
    // refuse is colour 8 against colour 1 for one person.
    auto red = blue;
    red["colorIndex"] = 1;
    red["startTime"] = "2026-04-03T05:00:00Z";
    red["endTime"] = "2026-04-03T17:00:00Z";
    EXPECT_EQ(send("POST", "/shifts/batch", {{"shifts", {blue, red}}}, admin).json()["code"],
              "shifts/colour_conflict");
}

TEST_F(ShiftsTest, NameAndRoleComeFromThePersonsRecord) {
    // The client's name and role are ignored, whoever sends them.
    const auto own =
        add(petrov, {entry(petrov, "2026-04-04T05:00:00Z", "2026-04-04T17:00:00Z")})["shifts"][0];
    // entry sent a made-up name and the role of an administrator; the stored shift shows neither.
    EXPECT_EQ(own["employeeName"], "Сергей Петров");
    EXPECT_EQ(own["role"], "mechanic");
    const auto night =
        add(admin, {entry(dispatcher, "2026-04-04T17:00:00Z", "2026-04-05T05:00:00Z")})["shifts"][0];
    EXPECT_EQ(night["employeeName"], "Марина Ковалева");
    EXPECT_EQ(night["role"], "dispatcher");

    const auto edited = ok("PATCH", "/shifts/" + own["id"].get<std::string>(),
                           {{"employeeName", "Директор"}, {"role", "admin"}, {"type", "duty"}}, petrov);
    // The edit names three fields, but the name and role in it are passed over without an error
    // and stay those of the record.
    EXPECT_EQ(edited["employeeName"], "Сергей Петров");
    EXPECT_EQ(edited["role"], "mechanic");
    // Handing a shift to another person takes that person's name.
    const auto handed = ok("PATCH", "/shifts/" + own["id"].get<std::string>(),
                           {{"userId", std::to_string(orlov.user_id)}}, admin);
    EXPECT_EQ(handed["employeeName"], "Дмитрий Орлов");
    // The request gave the id as a string and the answer has it as a number, so both forms are
    // accepted on input.
    EXPECT_EQ(handed["userId"], orlov.user_id);
    // A person of another company is treated as not found, even when an administrator hands over
    // the shift.
    EXPECT_EQ(
        send("PATCH", "/shifts/" + own["id"].get<std::string>(), {{"userId", other.user_id}}, admin).status,
        404);
}
