// The company's details, its legal documents and the set-up progress, against the running server.
#include <gtest/gtest.h>

#include "support/api.h"

using namespace velmo::test;
using nlohmann::json;

namespace {

// Wraps the HTTP calls these tests repeat. patch_profile and accept hand back the raw result, so a
// test can check refusals as well as success; consent and steps return parsed JSON and throw on
// any status but 200, so a failed read stops the test with the server's answer as its message.
struct OrgTest : ApiTest {
    HttpResult patch_profile(const json& body, const std::string& token) {
        return client.send_json("PATCH", "/api/v1/org-profile", body, token);
    }
    json consent(const std::string& token) {
        const auto res = client.get("/api/v1/company/consent", token);
        if (res.status != 200) throw std::runtime_error(res.body);
        return res.json();
    }
    // Searches the documents in order and returns a copy of the first with this doc_type, so the
    // result outlives a temporary consent answer. A missing type throws rather than giving a null
    // that later checks could mistake for a value.
    static json document(const json& consent, const std::string& type) {
        for (const auto& doc : consent.at("documents")) {
            if (doc.at("doc_type") == type) return doc;
        }
        throw std::runtime_error("no document " + type);
    }
    // effective_from is JSON rather than a string so that a null date can be sent. ASSERT_EQ needs
    // a void function, and its failure leaves only this helper: the calling test goes on.
    void publish(const std::string& type, const std::string& version, const json& effective_from) {
        const auto res =
            client.send_json("POST", "/api/v1/_test/legal/editions",
                             {{"docType", type}, {"version", version}, {"effectiveFrom", effective_from}});
        ASSERT_EQ(res.status, 204) << res.body;
    }
    HttpResult accept(const std::string& type, const std::string& version, const std::string& token) {
        return client.send_json("POST", "/api/v1/company/accept-offer",
                                {{"docType", type}, {"version", version}}, token);
    }
    json steps(const std::string& token) {
        const auto res = client.get("/api/v1/company/onboarding", token);
        if (res.status != 200) throw std::runtime_error(res.body);
        // The parsed answer needs a name of its own, because the loop below walks a reference into
        // it.
        const auto answer = res.json();
        json by_key = json::object();
        // The array becomes an object keyed by step, so tests do not depend on the order in which
        // steps are sent.
        for (const auto& step : answer.at("steps")) by_key[step.at("key").get<std::string>()] = step;
        return by_key;
    }
};

}  // namespace

TEST_F(OrgTest, ProfilePatchKeepsAbsentFieldsAndClearsNullOrEmptyOnes) {
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto before = client.get("/api/v1/org-profile", admin.access).json();
    EXPECT_EQ(before["legalName"], "ООО «Лифт-Сервис Юг»");
    EXPECT_EQ(before["signatories"]["maintenance"]["position"], "Главный инженер");

    // One request covers the three outcomes: phone is trimmed and stored, kpp and ogrn become
    // null, and inn and legalName, which are not sent, keep their values.
    const auto saved =
        patch_profile({{"phone", "  +7 861 000-00-00 "}, {"kpp", nullptr}, {"ogrn", ""}}, admin.access);
    ASSERT_EQ(saved.status, 200) << saved.body;
    const auto after = saved.json();
    EXPECT_EQ(after["phone"], "+7 861 000-00-00");
    EXPECT_TRUE(after["kpp"].is_null());
    EXPECT_TRUE(after["ogrn"].is_null());
    EXPECT_EQ(after["inn"], before["inn"]);
    EXPECT_EQ(after["legalName"], before["legalName"]);
    // One responsible person changed in part, the other left alone; then cleared.
    const auto partial =
        patch_profile(
            {{"signatories", {{"operation", {{"position", "Генеральный директор"}, {"actDate", nullptr}}}}}},
            admin.access)
            .json();
    // Signatories merge at two levels: within operation the absent fullName stays while the null
    // actDate is cleared, and the absent maintenance person stays whole.
    EXPECT_EQ(partial["signatories"]["operation"]["position"], "Генеральный директор");
    EXPECT_EQ(partial["signatories"]["operation"]["fullName"],
              before["signatories"]["operation"]["fullName"]);
    EXPECT_TRUE(partial["signatories"]["operation"]["actDate"].is_null());
    EXPECT_EQ(partial["signatories"]["maintenance"], before["signatories"]["maintenance"]);
    const auto cleared = patch_profile({{"signatories", {{"maintenance", nullptr}}}}, admin.access).json();
    // A person cleared with null still comes back as an object with its fields present, unlike a
    // top-level field such as kpp, which reads null.
    EXPECT_EQ(cleared["signatories"]["maintenance"]["fullName"], "");
    EXPECT_EQ(cleared["signatories"]["maintenance"]["userId"], "");

    // A refused field refuses the whole change.
    struct Bad {
        json body;
        const char* field;
    };
    // Each case pairs a body with the field the 400 answer must name; a nested field is named by
    // its dotted path. The first case puts a valid city beside a bad inn, which the check after
    // the loop relies on.
    for (const auto& bad : std::vector<Bad>{
             {{{"city", "Сочи"}, {"inn", "12345"}}, "inn"},
             {{{"email", "почта"}}, "email"},
             {{{"legalName", 42}}, "legalName"},
             {{{"signatories", {{"operation", {{"actDate", "10.01.2025"}}}}}},
              "signatories.operation.actDate"},
             {{{"signatories", {{"operation", {{"userId", "999999"}}}}}}, "signatories.operation.userId"},
         }) {
        const auto refused = patch_profile(bad.body, admin.access);
        EXPECT_EQ(refused.status, 400) << bad.body.dump();
        EXPECT_EQ(refused.json()["field"], bad.field);
    }
    // Had valid fields been stored ahead of the refusal, city would now read "Сочи" from the first
    // case. No accepted change above touches city, so the value read at the start still holds.
    EXPECT_EQ(client.get("/api/v1/org-profile", admin.access).json()["city"], before["city"]);

    // Reading is for every member; changing needs org.manage. Another company sees its own, empty profile.
    const auto mechanic = sign_in(client, "mechanic1@demo.velmo.test");
    EXPECT_EQ(client.get("/api/v1/org-profile", mechanic.access).json()["inn"], before["inn"]);
    EXPECT_EQ(patch_profile({{"city", "Сочи"}}, mechanic.access).status, 403);
    const auto other = sign_in(client, "admin@podem.velmo.test");
    EXPECT_TRUE(client.get("/api/v1/org-profile", other.access).json()["legalName"].is_null());
}

TEST_F(OrgTest, AcceptOfferTakesExactlyTheShownPendingEdition) {
    const auto admin = sign_in(client, "admin@demo.velmo.test");
    const auto mechanic = sign_in(client, "mechanic1@demo.velmo.test");
    // The starting point matters: the company is bound and nothing is pending, so whatever is
    // pending later comes from the editions published here.
    const auto seeded = document(consent(admin.access), "offer");
    EXPECT_TRUE(seeded["bound"]);
    EXPECT_TRUE(seeded["pending_version"].is_null());

    // The effective date has to lie ahead for the edition to show as pending instead of already in
    // force.
    publish("offer", "2030-03-01", "2030-03-01T00:00:00.000Z");
    const auto shown = document(consent(admin.access), "offer");
    EXPECT_EQ(shown["pending_version"], "2030-03-01");
    EXPECT_EQ(shown["pending_accepted"], false);
    EXPECT_EQ(shown["pending_effective_from"], "2030-03-01T00:00:00.000Z");
    EXPECT_EQ(shown["scope"], "company");

    // The offer binds the company: a mechanic may not accept it.
    EXPECT_EQ(accept("offer", "2030-03-01", mechanic.access).status, 403);
    // A newer edition published after the notice was drawn: the shown one is no longer pending.
    publish("offer", "2030-04-01", "2030-04-01T00:00:00.000Z");
    // The request carries the version the user was shown, which lets the server refuse it once
    // 2030-04-01 has replaced 2030-03-01 as the pending edition.
    const auto stale = accept("offer", "2030-03-01", admin.access);
    EXPECT_EQ(stale.status, 409) << stale.body;
    EXPECT_EQ(stale.json()["code"], "org/edition_not_pending");
    // A version that is not pending is a conflict, 409, while an unknown document type is 404 even
    // when the version sent is a pending one of another document.
    EXPECT_EQ(accept("offer", "1999-01-01", admin.access).status, 409);
    EXPECT_EQ(accept("nothing", "2030-04-01", admin.access).status, 404);

    const auto done = accept("offer", "2030-04-01", admin.access);
    ASSERT_EQ(done.status, 200) << done.body;
    // The accept answer has the same shape as the consent answer, so document() reads it without
    // another request.
    EXPECT_EQ(document(done.json(), "offer")["pending_accepted"], true);
    // Accepted for the company: the mechanic sees it accepted too; a repeat changes nothing.
    EXPECT_EQ(document(consent(mechanic.access), "offer")["pending_accepted"], true);
    EXPECT_EQ(accept("offer", "2030-04-01", admin.access).status, 200);
    // Another company has not accepted it.
    const auto other = sign_in(client, "admin@podem.velmo.test");
    // An edition is published once for all companies, but its acceptance is kept per company.
    EXPECT_EQ(document(consent(other.access), "offer")["pending_accepted"], false);

    // The personal-data policy binds each person: the mechanic accepts for himself only.
    publish("pdn_policy", "2031-01-01", nullptr);
    // Published with a null date, this edition is followed through bound and not through
    // pending_accepted: false before the mechanic accepts, true after.
    EXPECT_EQ(document(consent(mechanic.access), "pdn_policy")["bound"], false);
    const auto own = accept("pdn_policy", "2031-01-01", mechanic.access);
    ASSERT_EQ(own.status, 200) << own.body;
    EXPECT_EQ(document(own.json(), "pdn_policy")["bound"], true);
    EXPECT_EQ(own.json()["needs_pdn"], false);
    // The admin belongs to the same company, so a false here shows that the mechanic's acceptance
    // did not spread to colleagues as the offer's did.
    EXPECT_EQ(document(consent(admin.access), "pdn_policy")["bound"], false);
}

TEST_F(OrgTest, OnboardingIsComputedFromWhatExists) {
    const auto admin = sign_in(client, "admin@podem.velmo.test");
    auto steps_now = steps(admin.access);
    for (const char* key : {"org_profile", "cycles", "plan"}) {
        EXPECT_EQ(steps_now[key]["done"], false) << key;
        EXPECT_EQ(steps_now[key]["required"], true) << key;
    }
    EXPECT_EQ(steps_now["telephony"]["required"], false);
    EXPECT_EQ(steps_now["org_profile"]["count"], 0);
    // The starting head count is read, not fixed, so the later check for one more member does not
    // depend on the seeded number.
    const auto team = steps_now["team"]["count"].get<int>();

    ASSERT_EQ(
        patch_profile({{"legalName", "ООО «Подъем»"}, {"inn", "2309876543"}, {"city", "Сочи"}}, admin.access)
            .status,
        200);
    // The count is the number of filled details: legalName, inn and city make 3, which is not yet
    // enough. Phone, email and the director's name then complete the step. Every steps() call asks
    // the server again, so each check sees the latest change.
    EXPECT_EQ(steps(admin.access)["org_profile"]["count"], 3);
    EXPECT_EQ(steps(admin.access)["org_profile"]["done"], false);
    ASSERT_EQ(patch_profile({{"phone", "+7 862 000-00-00"},
                             {"email", "office@podem.example"},
                             {"directorFullName", "Егоров Павел Ильич"}},
                            admin.access)
                  .status,
              200);
    EXPECT_EQ(steps(admin.access)["org_profile"]["done"], true);

    // An account from the demo company gains a membership in podem, which raises the team count by
    // one and completes that step.
    const auto joined = client.send_json(
        "POST", "/api/v1/_test/memberships",
        {{"login", "mechanic1@demo.velmo.test"}, {"company", "podem"}, {"roles", {"mechanic"}}});
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(steps(admin.access)["team"]["done"], true);
    EXPECT_EQ(steps(admin.access)["team"]["count"], team + 1);

    // The demo company has objects and lifts; a dispatcher may read the progress.
    const auto dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    const auto demo = steps(dispatcher.access);
    EXPECT_EQ(demo["objects"]["done"], true);
    EXPECT_GT(demo["lifts"]["count"].get<int>(), 0);
    // A legal name alone does not complete the profile step.
    EXPECT_EQ(demo["org_profile"]["done"], false);
    // The demo plan is laid out, while two of its lifts still have no cycle.
    EXPECT_EQ(demo["plan"]["done"], true);
    EXPECT_GT(demo["plan"]["count"].get<int>(), 0);
    EXPECT_EQ(demo["cycles"]["done"], false);
    // The count for cycles is the number of lifts that have one, so with 10 lifts it would be 8.
    // Comparing the two counts ties the check to the gap of two and not to the seeded total.
    EXPECT_EQ(demo["cycles"]["count"].get<int>() + 2, demo["lifts"]["count"].get<int>());
}

TEST_F(OrgTest, SessionsNameTheirCompanies) {
    // The membership must come first: the dispatcher can sign in to podem only once it exists.
    const auto joined = client.send_json(
        "POST", "/api/v1/_test/memberships",
        {{"login", "dispatcher@demo.velmo.test"}, {"company", "podem"}, {"roles", {"dispatcher"}}});
    ASSERT_EQ(joined.status, 200) << joined.body;
    // The returned token is not needed; this sign-in is made for the session it leaves, which the
    // list read with the demo token must also show.
    sign_in(client, "dispatcher@demo.velmo.test", kDemoPassword, "podem");
    const auto here = sign_in(client, "dispatcher@demo.velmo.test", kDemoPassword, "demo");
    const auto res = client.get("/api/v1/users/me/sessions", here.access);
    ASSERT_EQ(res.status, 200) << res.body;
    std::map<std::string, std::string> names;
    int current = 0;
    const auto answer = res.json();
    for (const auto& s : answer["sessions"]) {
        // Several sessions of one company fall on one key, so the map holds one name per company
        // however many sessions are listed.
        names[s["company"]] = s["company_name"];
        if (s["current"] == true) {
            ++current;
            EXPECT_EQ(s["company"], "demo");
        }
    }
    // Exactly one session may be marked current, and the check in the loop ties it to demo, the
    // company of the token that asked.
    EXPECT_EQ(current, 1);
    // Indexing a company that was not listed would insert an empty name, so a missing session
    // fails these comparisons too.
    EXPECT_EQ(names["demo"], "ООО «Лифт-Сервис Юг»");
    EXPECT_EQ(names["podem"], "ООО «Подъем»");
}
