#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/api.h"

namespace velmo::test {

// The first item of a JSON list that passes `test`, else null.
inline nlohmann::json pick(const nlohmann::json& list,
                           const std::function<bool(const nlohmann::json&)>& test) {
    for (const auto& item : list) {
        if (test(item)) return item;
    }
    return nullptr;
}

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
    // A printed journal as text, whitespace collapsed (cells wrap inside their columns).
    std::string pdf_text(const std::string& pdf) {
        const auto dir = std::filesystem::temp_directory_path() / ("pdf-" + std::to_string(server.port()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "j.pdf", std::ios::binary) << pdf;
        const auto command = "pdftotext -raw " + (dir / "j.pdf").string() + " " + (dir / "j.txt").string();
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(dir / "j.txt");
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove_all(dir);
        std::string text;
        for (const char c : raw) {
            const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f';
            if (!space)
                text += c;
            else if (!text.empty() && text.back() != ' ')
                text += ' ';
        }
        return text;
    }
};

}  // namespace velmo::test
