#pragma once

#include "support/api.h"

namespace velmo::test {

// A demo server on Tuesday 10 March 2026, 12:00 in Moscow, with the demo company's people (and the other
// company's admin) signed in, and the calls the suites on it share.
struct DemoDayTest : ::testing::Test {
    ServerProcess server{{"--clock", "2026-03-10T09:00:00Z"}};
    HttpClient client{server.port()};
    SignIn admin = sign_in(client, "admin@demo.velmo.test");
    SignIn dispatcher = sign_in(client, "dispatcher@demo.velmo.test");
    SignIn petrov = sign_in(client, "mechanic1@demo.velmo.test");
    SignIn orlov = sign_in(client, "mechanic2@demo.velmo.test");
    SignIn other = sign_in(client, "admin@podem.velmo.test");

    nlohmann::json get(const std::string& path, const SignIn& who, int status = 200) {
        const auto res = client.get("/api/v1" + path, who.access);
        EXPECT_EQ(res.status, status) << path << ": " << res.body;
        return res.json();
    }
    HttpResult send(const std::string& method, const std::string& path, const nlohmann::json& body,
                    const SignIn& who, const Headers& headers = {}) {
        return client.send_json(method, "/api/v1" + path, body, who.access, headers);
    }
    nlohmann::json ok(const std::string& method, const std::string& path, const nlohmann::json& body,
                      const SignIn& who, const Headers& headers = {}) {
        const auto res = send(method, path, body, who, headers);
        EXPECT_LT(res.status, 300) << method << " " << path << ": " << res.body;
        return res.body.empty() ? nlohmann::json() : res.json();
    }
    // A refusal with its status and the English phrase the client's error helper looks for.
    void refused(const HttpResult& res, int status, const std::string& phrase) {
        EXPECT_EQ(res.status, status) << res.body;
        EXPECT_NE(res.json().value("error", "").find(phrase), std::string::npos) << res.body;
    }
};

}  // namespace velmo::test
