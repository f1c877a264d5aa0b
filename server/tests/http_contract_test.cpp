// What every caller relies on: CORS, errors as JSON, limits, keep-alive, idempotency, the web export, the
// log.
#include <gtest/gtest.h>

#include <fstream>

#include "support/api.h"

using namespace velmo::test;

using HttpContractTest = ApiTest;

// Checks behaviour that holds across routes, using the profile, login and test routes as samples.
// The HttpContractTest cases talk to the fixture's server through its client and go down to
// raw_exchange for bytes a normal client would not send; the static export test starts a separate
// server on a folder it has just filled. Several tests are sequences in which a later request
// depends on what an earlier one stored, so their steps cannot be reordered.
TEST_F(HttpContractTest, CorsPreflightAndHeadersForAllowedOriginsOnly) {
    // A browser sends no credentials with a preflight, so this must get 204 on a route where the
    // same call without a token gets 401.
    const auto preflight =
        client.request("OPTIONS", "/api/v1/users/me", "",
                       {{"Origin", "app://localhost"},
                        {"Access-Control-Request-Method", "PATCH"},
                        {"Access-Control-Request-Headers", "authorization, idempotency-key"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_EQ(preflight.header("access-control-allow-origin"), "app://localhost");
    // The request asked for two headers in lower case; the answer is expected to list the others
    // the server accepts as well.
    const std::string allowed = preflight.header("access-control-allow-headers");
    for (const char* h :
         {"Authorization", "Content-Type", "Idempotency-Key", "Range", "X-Telegram-Init-Data"}) {
        EXPECT_NE(allowed.find(h), std::string::npos) << h;
    }
    EXPECT_NE(preflight.header("access-control-allow-methods").find("PATCH"), std::string::npos);

    // Even an error needs the allow-origin header, or the browser would hide the 401 and its JSON
    // from the page.
    const auto answer = client.request("GET", "/api/v1/users/me", "", {{"Origin", "http://127.0.0.1:5173"}});
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.header("access-control-allow-origin"), "http://127.0.0.1:5173");
    // Page scripts can read only a few answer headers by default; these have to be exposed by
    // name.
    const std::string exposed = answer.header("access-control-expose-headers");
    for (const char* h : {"Content-Range", "Content-Length", "x-velmo-segmented"}) {
        EXPECT_NE(exposed.find(h), std::string::npos) << h;
    }

    const auto foreign =
        client.request("OPTIONS", "/api/v1/users/me", "",
                       {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "GET"}});
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.header("access-control-allow-origin"), "");
    // A plain GET from a foreign origin may be answered, but without this header the browser keeps
    // the answer from the page.
    EXPECT_EQ(client.request("GET", "/api/v1/users/me", "", {{"Origin", "https://evil.example"}})
                  .header("access-control-allow-origin"),
              "");
}

TEST_F(HttpContractTest, ErrorsAreJsonWithCodesAndLimitsHold) {
    struct Case {
        std::string method, target, body;
        int status;
        const char* code;
    };
    // An array is valid JSON yet gets the same code as broken JSON, because the route wants an
    // object. DELETE on a known path is 405, while an unknown path is 404. The last body is ten
    // bytes over 1 MiB and all blanks: 413 instead of invalid_json shows that size is checked
    // before parsing.
    for (const auto& c : std::vector<Case>{
             {"POST", "/api/v1/auth/login", "{\"login\": ", 400, "request/invalid_json"},
             {"POST", "/api/v1/auth/login", "[1, 2]", 400, "request/invalid_json"},
             {"GET", "/api/v1/no/such/thing", "", 404, "request/not_found"},
             {"DELETE", "/api/v1/users/me", "", 405, "request/method_not_allowed"},
             {"GET", "/elsewhere", "", 404, "request/not_found"},
             {"GET", "/ws", "", 426, "live/upgrade_required"},
             {"POST", "/api/v1/auth/login", std::string(1024 * 1024 + 10, ' '), 413, "request/too_large"},
         }) {
        // The JSON type goes out with every row, so no POST is stopped by the 415 check before it
        // reaches the error under test.
        const auto res = client.request(c.method, c.target, c.body, {{"Content-Type", "application/json"}});
        EXPECT_EQ(res.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(res.header("content-type"), "application/json; charset=utf-8") << c.target;
        EXPECT_EQ(res.json()["code"], c.code) << c.target;
        EXPECT_FALSE(res.json()["message"].get<std::string>().empty());
    }
    // A body announced larger than the limit is refused before it is read.
    const std::string raw =
        raw_exchange(server.port(),
                     "POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: 50000000\r\n\r\n{");
    // Fifty million bytes are announced and one is sent, so a server waiting for the whole body
    // would not give this answer.
    EXPECT_EQ(raw.rfind("HTTP/1.1 413", 0), 0u) << raw;
    EXPECT_EQ(raw_exchange(server.port(), "NOT-HTTP\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
    // The server is still serving.
    EXPECT_EQ(client.get("/healthz").status, 200);
}

TEST_F(HttpContractTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    const auto me = sign_in(client, "admin@demo.velmo.test");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(client.get("/api/v1/users/me", me.access).status, 200);
    // Sign-in and the five reads went through the same client, so one opened connection means all
    // of them shared it.
    EXPECT_EQ(client.connections_opened(), 1);
}

TEST_F(HttpContractTest, IdempotencyReplaysTheFirstAnswerAndRefusesAnotherRequest) {
    const auto me = sign_in(client, "director@demo.velmo.test");
    const velmo::test::Headers key{{"Idempotency-Key", "c0ffee00-0000-4000-8000-000000000001"}};
    const auto first =
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Андрей Первый"}}, me.access, key);
    ASSERT_EQ(first.status, 200);
    // The row moves on under another key; a repeat of the first key still gets the first answer.
    ASSERT_EQ(client.send_json("PATCH", "/api/v1/users/me", {{"name", "Андрей Второй"}}, me.access).status,
              200);
    const auto repeat =
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Андрей Первый"}}, me.access, key);
    EXPECT_EQ(repeat.status, 200);
    // The repeat must match the stored answer byte for byte, old name included, although the row
    // now holds the second name.
    EXPECT_EQ(repeat.body, first.body);
    EXPECT_EQ(repeat.header("idempotent-replayed"), "true");
    EXPECT_EQ(client.get("/api/v1/users/me", me.access).json()["name"], "Андрей Второй")
        << "a replay does not run again";

    // The key is known but the body differs, so neither a replay nor a new write would be right;
    // the request is refused with its own code.
    const auto mismatch =
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Другое имя"}}, me.access, key);
    EXPECT_EQ(mismatch.status, 422);
    EXPECT_EQ(mismatch.json()["code"], "request/idempotency_mismatch");

    // A refused answer is not kept: a body corrected after it goes through under the same key.
    const velmo::test::Headers bad_key{{"Idempotency-Key", "c0ffee00-0000-4000-8000-000000000002"}};
    EXPECT_EQ(client.send_json("PATCH", "/api/v1/users/me", {{"name", ""}}, me.access, bad_key).status, 400);
    // An empty replay header shows that the refusal was worked out again and not taken from a
    // stored answer.
    const auto bad_repeat = client.send_json("PATCH", "/api/v1/users/me", {{"name", ""}}, me.access, bad_key);
    EXPECT_EQ(bad_repeat.status, 400);
    EXPECT_EQ(bad_repeat.header("idempotent-replayed"), "");
    const auto fixed =
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Андрей Третий"}}, me.access, bad_key);
    EXPECT_EQ(fixed.status, 200);
    EXPECT_EQ(fixed.json()["name"], "Андрей Третий");
    // The 200 just above is now stored under this key, so the same body is replayed this time.
    EXPECT_EQ(client.send_json("PATCH", "/api/v1/users/me", {{"name", "Андрей Третий"}}, me.access, bad_key)
                  .header("idempotent-replayed"),
              "true");
}

TEST_F(HttpContractTest, JsonRoutesRefuseOtherContentTypesSoCrossSiteFormsGetNowhere) {
    // The password is wrong on purpose: 401 proves a request got as far as the credentials check,
    // while 415 proves it was stopped before that.
    const std::string body = R"({"login": "admin@demo.velmo.test", "password": "wrong-password"})";
    struct Case {
        const char* path;
        std::string content_type;
        std::string body;
        int status;
    };
    // The jsonp row catches a check that only compares the beginning of the type. The two _test
    // rows show that the rule covers more than the login route.
    for (const auto& c : std::vector<Case>{
             // What a plain form or a no-preflight request of another site can send.
             {"/api/v1/auth/login", "application/x-www-form-urlencoded", "login=admin%40demo.velmo.test",
              415},
             {"/api/v1/auth/login", "text/plain", body, 415},
             {"/api/v1/auth/login", "text/plain; charset=utf-8", body, 415},
             {"/api/v1/auth/login", "multipart/form-data; boundary=x", "--x--\r\n", 415},
             {"/api/v1/auth/login", "", body, 415},
             {"/api/v1/auth/login", "application/jsonp", body, 415},
             {"/api/v1/_test/users", "text/plain", R"({"login": "admin@demo.velmo.test", "disabled": true})",
              415},
             {"/api/v1/_test/support-access", "application/x-www-form-urlencoded", "company=demo", 415},
             // JSON itself, in any spelling.
             {"/api/v1/auth/login", "application/json", body, 401},
             {"/api/v1/auth/login", "Application/JSON; charset=UTF-8", body, 401},
         }) {
        velmo::test::Headers headers;
        // An empty type in the table means that no Content-Type header is sent at all.
        if (!c.content_type.empty()) headers.emplace_back("Content-Type", c.content_type);
        const auto res = client.request("POST", c.path, c.body, headers);
        EXPECT_EQ(res.status, c.status) << c.path << " " << c.content_type;
        if (c.status == 415) EXPECT_EQ(res.json()["code"], "request/unsupported_media_type");
    }
    // Refused posts neither counted towards the lock nor disabled anybody.
    sign_in(client, "admin@demo.velmo.test");
    // A call without a body needs no type.
    EXPECT_EQ(client.request("POST", "/api/v1/auth/device-link/start").status, 200);
}

TEST(HttpStatic, TheWebExportIsServedBesideTheApi) {
    TempDir web;
    const auto write = [&](const std::string& file, const std::string& content) {
        std::filesystem::create_directories((web.path() / file).parent_path());
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the server starts.
        std::ofstream(web.path() / file) << content;
    };
    write("index.html", "<!doctype html><title>redirect</title>");
    write("cabinet/index.html", "<!doctype html><title>Кабинет</title>");
    write("assets/app-1a2b.js", "console.log(1)");
    write("fonts/a.woff2", "wOF2");
    write("404.html", "not found page");
    ServerProcess server({"--web", web.path().string()});
    HttpClient client(server.port());

    struct Case {
        const char* path;
        const char* body;
        const char* type;
    };
    // A folder answers with its index.html with or without the slash, a query does not change the
    // file, and /404 finds 404.html. A path with no file, such as /legal/privacy/, gets the root
    // index with status 200. The encoded ".." path must end there too and not leave the web
    // folder.
    for (const auto& c : std::initializer_list<Case>{
             {"/", "<!doctype html><title>redirect</title>", "text/html; charset=utf-8"},
             {"/cabinet/", "<!doctype html><title>Кабинет</title>", "text/html; charset=utf-8"},
             {"/cabinet", "<!doctype html><title>Кабинет</title>", "text/html; charset=utf-8"},
             {"/cabinet/?x=1", "<!doctype html><title>Кабинет</title>", "text/html; charset=utf-8"},
             {"/assets/app-1a2b.js", "console.log(1)", "text/javascript; charset=utf-8"},
             {"/fonts/a.woff2", "wOF2", "font/woff2"},
             {"/404", "not found page", "text/html; charset=utf-8"},
             {"/legal/privacy/", "<!doctype html><title>redirect</title>", "text/html; charset=utf-8"},
             {"/%2e%2e/%2e%2e/etc/passwd", "<!doctype html><title>redirect</title>",
              "text/html; charset=utf-8"},
         }) {
        const auto res = client.get(c.path);
        EXPECT_EQ(res.status, 200) << c.path;
        EXPECT_EQ(res.body, c.body) << c.path;
        EXPECT_EQ(res.header("content-type"), c.type) << c.path;
    }
    // Content-Length counts bytes, not letters: the seven Cyrillic letters take 14 bytes in UTF-8,
    // so the page is 44 bytes long. HEAD must give the length of the body it leaves out.
    EXPECT_EQ(client.request("HEAD", "/cabinet/").header("content-length"),
              std::to_string(std::string("<!doctype html><title>Кабинет</title>").size()));
    // The API keeps its own answers under the same origin.
    EXPECT_EQ(client.get("/api/v1/nothing").json()["code"], "request/not_found");
}

TEST_F(HttpContractTest, TheLogHasOneLinePerRequestAndNoSecrets) {
    const auto me = sign_in(client, "admin@demo.velmo.test");
    // This route does not take the token parameter, hence the 401 looked for in the log below. The
    // request is made to put secrets into a logged target.
    client.get("/api/v1/users/me?token=" + me.access + "&code=123456");
    client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", me.refresh}});
    const std::string log = server.log();
    EXPECT_NE(log.find("POST /api/v1/auth/login 200 "), std::string::npos) << log;
    // The space right after the path shows that the query was dropped before the line was written.
    EXPECT_NE(log.find("GET /api/v1/users/me 401 "), std::string::npos) << log;
    for (const std::string& secret : {me.access, me.refresh, kDemoPassword, std::string("123456")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
    }
    // A search for the whole token would miss a shortened one, so its first 20 characters are
    // looked for as well.
    EXPECT_EQ(log.find(me.access.substr(0, 20)), std::string::npos);
}
