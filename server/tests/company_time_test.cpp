// The one clock and company calendars: zones read from the system's time zone database, day and month
// bounds across daylight-saving changes, and the clock that tests set through --test-control.
#include "common/company_time.h"

#include <gtest/gtest.h>

#include "common/clock.h"
#include "support/api.h"
#include "support/token_forge.h"

using namespace velmo;

namespace {

std::int64_t at(const char* iso) {
    const auto millis = parse_iso_instant(iso);
    if (!millis) throw std::invalid_argument(iso);
    return *millis;
}

// Puts the clock back whatever the test did.
struct ClockGuard {
    ~ClockGuard() { reset_clock(); }
};

}  // namespace

TEST(Clock, ParsesInstantsWithFractionsAndOffsetsAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<const char*> utc;
    };
    const Case cases[] = {
        {"2026-03-02T09:00:00Z", "2026-03-02T09:00:00.000Z"},
        {"2026-03-02T09:00:00.5Z", "2026-03-02T09:00:00.500Z"},
        {"2026-03-02T09:00:00.123456Z", "2026-03-02T09:00:00.123Z"},
        {"2026-03-02T02:30:00+03:00", "2026-03-01T23:30:00.000Z"},
        {"2025-12-31T23:00:00-02:00", "2026-01-01T01:00:00.000Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z"},
        {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
        {"2026-03-02T09:00:00", std::nullopt},  // no zone: not an instant
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-03-02 09:00:00Z", std::nullopt},
        {"2026-03-02T24:00:00Z", std::nullopt},
        {"2026-03-02T09:00:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_iso_instant(c.text);
        ASSERT_EQ(parsed.has_value(), c.utc.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(iso_instant(*parsed), *c.utc) << c.text;
        }
    }
}

TEST(Clock, ASetClockRunsOnFromTheSetMomentUntilReset) {
    ClockGuard guard;
    const std::int64_t real = now_millis();
    set_clock(at("2026-03-01T21:30:00Z"));
    EXPECT_TRUE(clock_is_set());
    const std::int64_t first = now_millis();
    EXPECT_GE(first, at("2026-03-01T21:30:00Z"));
    EXPECT_LT(first, at("2026-03-01T21:30:05Z"));
    EXPECT_EQ(now_iso().substr(0, 16), "2026-03-01T21:30");

    const auto& moscow = TimeZone::named("Europe/Moscow");
    const auto& berlin = TimeZone::named("Europe/Berlin");
    EXPECT_EQ(today(moscow), "2026-03-02") << "00:30 in Moscow is already the next day";
    EXPECT_EQ(today(berlin), "2026-03-01");

    reset_clock();
    EXPECT_FALSE(clock_is_set());
    EXPECT_GE(now_millis(), real);
    EXPECT_LT(now_millis() - real, 60'000);
}

TEST(TimeZones, OffsetsAndLocalDatesFromTheZoneDatabase) {
    struct Case {
        const char* zone;
        const char* instant;
        std::int64_t offset_hours;
        const char* local_date;
    };
    const Case cases[] = {
        // Moscow: +3 the whole year round since 2014, +4 in the winter before.
        {"Europe/Moscow", "2026-01-15T20:59:59Z", 3, "2026-01-15"},
        {"Europe/Moscow", "2026-01-15T21:00:00Z", 3, "2026-01-16"},
        {"Europe/Moscow", "2026-07-01T12:00:00Z", 3, "2026-07-01"},
        {"Europe/Moscow", "2013-01-10T12:00:00Z", 4, "2013-01-10"},
        // Berlin across the spring change of 2026 (01:00 UTC on the last Sunday of March).
        {"Europe/Berlin", "2026-03-29T00:59:59Z", 1, "2026-03-29"},
        {"Europe/Berlin", "2026-03-29T01:00:00Z", 2, "2026-03-29"},
        {"Europe/Berlin", "2026-10-25T00:59:59Z", 2, "2026-10-25"},
        {"Europe/Berlin", "2026-10-25T01:00:00Z", 1, "2026-10-25"},
        {"Europe/Berlin", "2026-12-31T23:30:00Z", 1, "2027-01-01"},
        // Years past the listed transitions come from the rule in the file's footer.
        {"Europe/Berlin", "2045-03-26T00:59:59Z", 1, "2045-03-26"},
        {"Europe/Berlin", "2045-03-26T01:00:00Z", 2, "2045-03-26"},
        {"Europe/Berlin", "2045-10-29T01:00:00Z", 1, "2045-10-29"},
        // Southern hemisphere: summer time spans the new year.
        {"America/Santiago", "2046-01-10T12:00:00Z", -3, "2046-01-10"},
        {"America/Santiago", "2046-06-10T12:00:00Z", -4, "2046-06-10"},
        {"UTC", "2026-03-02T00:00:00Z", 0, "2026-03-02"},
    };
    for (const auto& c : cases) {
        const auto& zone = TimeZone::named(c.zone);
        EXPECT_EQ(zone.offset_at(at(c.instant) / 1000), c.offset_hours * 3600) << c.zone << " " << c.instant;
        EXPECT_EQ(local_date_of(zone, std::string_view(c.instant)), c.local_date)
            << c.zone << " " << c.instant;
    }
}

TEST(TimeZones, DayAndMonthBoundsTakeTheCompanysZone) {
    struct Case {
        const char* zone;
        const char* period;  // a date or a month
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"Europe/Moscow", "2026-03-02", "2026-03-01T21:00:00.000Z", "2026-03-02T21:00:00.000Z"},
        {"Europe/Moscow", "2026-03", "2026-02-28T21:00:00.000Z", "2026-03-31T21:00:00.000Z"},
        {"Europe/Moscow", "2026-12", "2026-11-30T21:00:00.000Z", "2026-12-31T21:00:00.000Z"},
        {"Europe/Moscow", "2024-02", "2024-01-31T21:00:00.000Z", "2024-02-29T21:00:00.000Z"},
        // The day of the spring change has 23 hours, that of the autumn one 25.
        {"Europe/Berlin", "2026-03-29", "2026-03-28T23:00:00.000Z", "2026-03-29T22:00:00.000Z"},
        {"Europe/Berlin", "2026-10-25", "2026-10-24T22:00:00.000Z", "2026-10-25T23:00:00.000Z"},
        {"Europe/Berlin", "2026-03", "2026-02-28T23:00:00.000Z", "2026-03-31T22:00:00.000Z"},
        {"Europe/Berlin", "2045-03-26", "2045-03-25T23:00:00.000Z", "2045-03-26T22:00:00.000Z"},
        // Midnight skipped: the day starts when the clocks jump to 01:00.
        {"America/Santiago", "2026-09-06", "2026-09-06T04:00:00.000Z", "2026-09-07T03:00:00.000Z"},
        // Midnight never struck at -03: the clocks went back from 24:00 to 23:00, so 00:00 is at -04.
        {"America/Santiago", "2026-04-04", "2026-04-04T03:00:00.000Z", "2026-04-05T04:00:00.000Z"},
    };
    for (const auto& c : cases) {
        const auto& zone = TimeZone::named(c.zone);
        const std::string period = c.period;
        const auto bounds = period.size() == 7 ? month_bounds(zone, period) : day_bounds(zone, period);
        EXPECT_EQ(bounds.start, c.start) << c.zone << " " << c.period;
        EXPECT_EQ(bounds.end, c.end) << c.zone << " " << c.period;
    }
}

TEST(TimeZones, RefusesWhatIsNotAZoneADateOrAMonth) {
    for (const char* name :
         {"Europe/Atlantis", "../../etc/passwd", "/etc/localtime", "Europe//Moscow", "", "Europe/Moscow\n"}) {
        EXPECT_THROW(TimeZone::named(name), std::invalid_argument) << name;
    }
    EXPECT_THROW(TimeZone("broken", "TZif2 but nothing after it"), std::invalid_argument);
    const auto& moscow = TimeZone::named("Europe/Moscow");
    for (const char* date : {"2026-02-29", "2026-3-02", "2026-03-02T00:00", "02.03.2026", "2026-00-10"}) {
        EXPECT_FALSE(is_date(date)) << date;
        EXPECT_THROW(day_bounds(moscow, date), std::invalid_argument) << date;
    }
    for (const char* month : {"2026-13", "2026-3", "2026-03-01", "март"}) {
        EXPECT_FALSE(is_month(month)) << month;
        EXPECT_THROW(month_bounds(moscow, month), std::invalid_argument) << month;
    }
    EXPECT_TRUE(is_date("2024-02-29"));
    EXPECT_TRUE(is_month("2026-03"));
}

// Through --test-control: setting the clock moves the company's today; clearing it gives real time back.
using TestClockRoute = velmo::test::ApiTest;

TEST_F(TestClockRoute, MovesTheCompanysTodayAndWhatTheServerStamps) {
    const auto set =
        client.send_json("POST", "/api/v1/_test/clock?company=demo", {{"now", "2026-03-01T21:30:00Z"}});
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(set.json()["today"], "2026-03-02");
    EXPECT_EQ(set.json()["timeZone"], "Europe/Moscow");
    EXPECT_EQ(set.json()["set"], true);

    // The set clock runs on, and what the server stamps follows it: a token issued now is dated by it.
    const auto me = velmo::test::sign_in(client, "director@demo.velmo.test");
    const auto issued = velmo::test::token_payload(me.access)["iat"].get<std::int64_t>() * 1000;
    EXPECT_GE(issued, at("2026-03-01T21:30:00Z"));
    EXPECT_LT(issued, at("2026-03-01T21:35:00Z"));
    const auto shown = client.get("/api/v1/_test/clock?company=podem");
    EXPECT_EQ(shown.json()["today"], "2026-03-02");
    EXPECT_EQ(shown.json()["now"].get<std::string>().substr(0, 15), "2026-03-01T21:3");
    const auto profile = client.get("/api/v1/users/me", me.access).json();
    EXPECT_EQ(profile["companyTimeZone"], "Europe/Moscow");

    EXPECT_EQ(client.send_json("POST", "/api/v1/_test/clock", {{"now", "2026-03-02 09:00"}}).status, 400);
    EXPECT_EQ(client.send_json("POST", "/api/v1/_test/clock", nlohmann::json::object()).status, 400);
    EXPECT_EQ(client.get("/api/v1/_test/clock?company=nobody").status, 404);

    const auto cleared = client.send_json("POST", "/api/v1/_test/clock?company=demo", {{"now", nullptr}});
    ASSERT_EQ(cleared.status, 200);
    EXPECT_EQ(cleared.json()["set"], false);
    EXPECT_EQ(cleared.json()["today"], local_date_of(TimeZone::named("Europe/Moscow"), now_millis()));

    ASSERT_EQ(client.send_json("POST", "/api/v1/_test/clock", {{"now", "2031-06-01T12:00:00+03:00"}}).status,
              200);
    const auto deleted = client.request("DELETE", "/api/v1/_test/clock", "", {});
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.json()["set"], false);
    EXPECT_NE(deleted.json()["now"].get<std::string>().substr(0, 4), "2031");
}

// --clock starts the server on a chosen day: the demo seed and every stamp are reckoned from it.
TEST(ClockOption, TheServerStartsOnTheGivenDayAndSeedsOnIt) {
    velmo::test::ServerProcess server({"--clock", "2026-03-01T21:30:00Z"});
    velmo::test::HttpClient client(server.port());
    const auto shown = client.get("/api/v1/_test/clock?company=demo").json();
    EXPECT_EQ(shown["today"], "2026-03-02");
    EXPECT_EQ(shown["set"], true);
    const auto me = velmo::test::sign_in(client, "admin@demo.velmo.test");
    EXPECT_EQ(me.result["user"]["createdAt"].get<std::string>().substr(0, 15), "2026-03-01T21:3");
}
