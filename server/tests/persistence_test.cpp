// A restart with the same data folder keeps everything that was committed.
#include <gtest/gtest.h>

#include "support/api.h"

using namespace velmo::test;

// Runs two server processes one after the other over a single data folder and compares what the
// second answers with what the first committed. The inner block signs in, changes the password,
// renames the user under an idempotency key and uploads a file, leaving the tokens, the file
// address and the raw answer in variables that outlive it. The second process is then asked with
// those same values, so anything lost on the way shows as a refused token, a different body or a
// failed login.
TEST(Persistence, ARestartKeepsAccountsSessionsFilesAndKeys) {
    TempDir dir;
    const auto data = dir.path() / "data";
    std::string refresh, file_url, access, name_answer;
    // Both PATCH requests send this key with the same name in the body; the second one is meant to
    // be recognised as a repeat across the restart.
    const Headers key{{"Idempotency-Key", "0b8f5c2e-9d7a-4c1b-8e3f-6a2d1c0b9e8f"}};
    {
        ServerProcess first({}, data);
        HttpClient client(first.port());
        const auto me = sign_in(client, "director@demo.velmo.test");
        access = me.access;
        refresh = me.refresh;
        ASSERT_EQ(
            client
                .send_json("POST", "/api/v1/users/me/change-password",
                           {{"oldPassword", kDemoPassword}, {"newPassword", "Директор-2025"}}, me.access)
                .status,
            204);
        const auto renamed = client.send_json("PATCH", "/api/v1/users/me",
                                              {{"name", "Андрей Волков-Старший"}}, me.access, key);
        ASSERT_EQ(renamed.status, 200);
        name_answer = renamed.body;
        const auto up = client.request(
            "POST", "/api/v1/upload",
            "--b\r\nContent-Disposition: form-data; name=\"file\"; "
            "filename=\"a.txt\"\r\n\r\nсохранено\r\n--b--\r\n",
            {{"Authorization", "Bearer " + me.access}, {"Content-Type", "multipart/form-data; boundary=b"}});
        ASSERT_EQ(up.status, 201);
        file_url = up.json()["url"];
        // The first process has to be down before the second one opens the same folder.
        EXPECT_EQ(first.stop(), 0) << "SIGTERM ends the server cleanly";
        EXPECT_NE(first.log().find("stopped"), std::string::npos);
    }
    ServerProcess second({}, data);
    HttpClient client(second.port());
    // The token secret survived: the old access token is still good until it expires.
    EXPECT_EQ(client.get("/api/v1/users/me", access).json()["name"], "Андрей Волков-Старший");
    const auto renewed = client.send_json("POST", "/api/v1/auth/refresh", {{"refresh_token", refresh}});
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    const std::string token = renewed.json()["access_token"];
    EXPECT_EQ(client.get(file_url, token).body, "сохранено");
    const auto replay =
        client.send_json("PATCH", "/api/v1/users/me", {{"name", "Андрей Волков-Старший"}}, token, key);
    EXPECT_EQ(replay.header("idempotent-replayed"), "true");
    // Compared as raw text, not as parsed JSON, so the replay must give back the stored answer
    // byte for byte.
    EXPECT_EQ(replay.body, name_answer);
    // The new password holds and the seed did not run again over the existing data.
    EXPECT_EQ(client
                  .send_json("POST", "/api/v1/auth/login",
                             {{"login", "director@demo.velmo.test"}, {"password", kDemoPassword}})
                  .status,
              401);
    sign_in(client, "director@demo.velmo.test", "Директор-2025");
    EXPECT_EQ(second.log().find("seeded"), std::string::npos);
}
