#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/http_client.h"
#include "support/server_process.h"

namespace velmo::test {

inline const std::string kDemoPassword = "velmo-demo";

struct SignIn {
    std::string access;
    std::string refresh;
    std::int64_t user_id = 0;
    nlohmann::json result;
};

// Password sign-in that must succeed.
inline SignIn sign_in(HttpClient& client, const std::string& login,
                      const std::string& password = kDemoPassword, const std::string& company = "") {
    nlohmann::json body = {{"login", login}, {"password", password}};
    if (!company.empty()) body["company"] = company;
    const auto res = client.send_json("POST", "/api/v1/auth/login", body);
    if (res.status != 200) throw std::runtime_error("sign-in of " + login + " failed: " + res.body);
    const auto json = res.json();
    return {json.at("access_token"), json.at("refresh_token"), json.at("user").at("id").get<std::int64_t>(),
            json};
}

// A started server with a client on it: the usual start of an API test.
struct ApiTest : ::testing::Test {
    ServerProcess server;
    HttpClient client{server.port()};
};

}  // namespace velmo::test
