// Uploads and stored files: keys, links with the token parameter, Range, content types.
#include <gtest/gtest.h>

#include "support/api.h"

using namespace velmo::test;

namespace {

// Posts hand-built multipart forms to a test server, then fetches each stored file by the url the
// answer gives. Upload holds one form's fields, form() turns them into a body and upload() sends
// it with the caller's token; the tests check the status themselves. Tests on FilesTest share its
// signed-in mechanic, while the size limit test starts a server of its own with a lower limit.
struct Upload {
    std::string name, type, content, context = "ticket";
};

// Fields are pasted in unescaped, so a CRLF inside the type becomes an extra header line of the
// part; the photo.png test depends on that. A delimiter is the boundary with two more dashes in
// front: "----b" appears as "------b".
std::string form(const std::string& boundary, const Upload& u) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\n" + u.context +
           "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + u.name +
           "\"\r\nContent-Type: " + u.type + "\r\n\r\n" + u.content + "\r\n--" + boundary + "--\r\n";
}

HttpResult upload(HttpClient& client, const std::string& token, const Upload& u,
                  const std::string& boundary = "----b", const Headers& extra = {}) {
    Headers headers{{"Authorization", "Bearer " + token},
                    {"Content-Type", "multipart/form-data; boundary=" + boundary}};
    // Extra headers are added after the two fixed ones and do not replace them.
    headers.insert(headers.end(), extra.begin(), extra.end());
    return client.request("POST", "/api/v1/upload", form(boundary, u), headers);
}

}  // namespace

struct FilesTest : ApiTest {
    // Initialised after the ApiTest base, so client is ready to use by then.
    SignIn me = sign_in(client, "mechanic2@demo.velmo.test");
};

TEST_F(FilesTest, AnUploadIsReadBackWithItsTypeThroughTheHeaderOrTheLink) {
    // Twenty bytes, all different, so a wrong offset shows in the body: offset 10 is 'a' and
    // offset 19 is 'j'.
    const std::string content = "0123456789abcdefghij";
    const auto res = upload(client, me.access, {"акт №5.pdf", "application/pdf", content});
    ASSERT_EQ(res.status, 201) << res.body;
    const auto json = res.json();
    const std::string key = json["fileKey"];
    EXPECT_EQ(json["url"], "/api/v1/files/" + key);
    EXPECT_EQ(json["size"], content.size());
    EXPECT_EQ(json["name"], "акт №5.pdf");
    // Lower-case letters and the digits 2 to 7 only, so a key fits in a URL path without escaping.
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz234567"), std::string::npos);

    for (const auto& got : {client.get(json["url"], me.access),
                            client.get(json["url"].get<std::string>() + "?token=" + me.access)}) {
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, content);
        EXPECT_EQ(got.header("content-type"), "application/pdf");
        EXPECT_EQ(got.header("x-content-type-options"), "nosniff");
        EXPECT_EQ(got.header("accept-ranges"), "bytes");
    }
    // No credentials give 401; a signed-in caller with a key one character too long gets 404.
    EXPECT_EQ(client.get(json["url"]).status, 401);
    EXPECT_EQ(client.get("/api/v1/files/" + key + "x", me.access).status, 404);

    struct Case {
        const char* range;
        int status;
        const char* content_range;
        std::string body;
    };
    // Both ends of a range count, so 0-3 is four bytes. An open end runs to byte 19, "-2" means
    // the last two bytes, and an end of 99 is cut to 19. Byte 20 is the first one past the end,
    // hence 416, while a header that cannot be parsed is ignored and the whole file comes back.
    for (const auto& c : std::vector<Case>{
             {"bytes=0-3", 206, "bytes 0-3/20", "0123"},
             {"bytes=15-", 206, "bytes 15-19/20", "fghij"},
             {"bytes=-2", 206, "bytes 18-19/20", "ij"},
             {"bytes=10-99", 206, "bytes 10-19/20", "abcdefghij"},
             {"bytes=20-30", 416, "bytes */20", ""},
             {"bytes=oops", 200, "", content},
         }) {
        const auto got = client.request("GET", json["url"], "",
                                        {{"Authorization", "Bearer " + me.access}, {"Range", c.range}});
        EXPECT_EQ(got.status, c.status) << c.range;
        EXPECT_EQ(got.header("content-range"), c.content_range) << c.range;
        if (c.status != 416) EXPECT_EQ(got.body, c.body) << c.range;
    }
}

TEST_F(FilesTest, UploadedPagesAreOnlyDownloadedAndBadFormsAreRefused) {
    const auto page = upload(client, me.access, {"x.html", "text/html", "<script>alert(1)</script>"});
    ASSERT_EQ(page.status, 201);
    const auto got = client.get(page.json()["url"], me.access);
    // rfind with position 0 can match only at the start, so this is a "begins with" check.
    EXPECT_EQ(got.header("content-disposition").rfind("attachment", 0), 0u);
    EXPECT_NE(got.header("content-security-policy").find("sandbox"), std::string::npos);

    // form() puts the CRLF in as it is, so the part arrives with a third header line, X-Evil. The
    // stored type must still read back as plain image/png, and the name must lose its folders.
    const auto image = upload(client, me.access, {"../../photo.png", "image/png\r\nX-Evil: 1", "png"});
    ASSERT_EQ(image.status, 201) << image.body;
    EXPECT_EQ(image.json()["name"], "photo.png");
    EXPECT_EQ(client.get(image.json()["url"], me.access).header("content-type"), "image/png");

    const auto no_file = client.request(
        "POST", "/api/v1/upload",
        "--b\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\nticket\r\n--b--\r\n",
        {{"Authorization", "Bearer " + me.access}, {"Content-Type", "multipart/form-data; boundary=b"}});
    EXPECT_EQ(no_file.status, 400);
    EXPECT_EQ(no_file.json()["code"], "files/file_missing");
    // The upload route answers a JSON body with 400, not with the 415 that JSON routes give to a
    // wrong type.
    const auto not_form = client.send_json("POST", "/api/v1/upload", {{"file", "x"}}, me.access);
    EXPECT_EQ(not_form.status, 400);
    // The fourth field is the context, here one that looks like a path.
    EXPECT_EQ(upload(client, me.access, {"a.txt", "text/plain", "x", "../etc"}).status, 400);
}

TEST_F(FilesTest, OnlyPassiveTypesAreShownInPlaceAndEveryFileAnswerIsSandboxed) {
    struct Case {
        const char* type;
        const char* name;
        bool in_place;
        const char* policy_part;  // besides "sandbox" and "default-src 'none'"
    };
    for (const auto& c : std::vector<Case>{
             // Documents a browser renders, and so could run script on this origin.
             {"application/rss+xml", "feed.xml", false, ""},
             {"application/mathml+xml", "f.mml", false, ""},
             {"application/atom+xml", "a.xml", false, ""},
             {"image/svg+xml", "logo.svg", false, ""},
             {"text/html", "page.html", false, ""},
             {"application/xhtml+xml", "page.xhtml", false, ""},
             {"text/xml", "data.xml", false, ""},
             {"application/javascript", "app.js", false, ""},
             {"text/css", "style.css", false, ""},
             {"application/x-unknown", "blob.bin", false, ""},
             // What is shown as it is.
             {"image/png", "photo.png", true, "style-src 'unsafe-inline'"},
             {"IMAGE/JPEG", "photo.jpg", true, ""},
             {"application/pdf", "act.pdf", true, "object-src 'self'"},
             {"audio/mpeg", "call.mp3", true, "media-src 'self'"},
             {"video/mp4", "lift.mp4", true, "media-src 'self'"},
             {"text/plain", "notes.txt", true, ""},
         }) {
        // Every row stores the same HTML, so the expected difference between rows can come only
        // from the declared type or the name, not from the content.
        const auto stored = upload(client, me.access, {c.name, c.type, "<html><script>1</script></html>"});
        ASSERT_EQ(stored.status, 201) << c.type;
        const std::string url = stored.json()["url"];
        const auto whole = client.get(url, me.access);
        const auto head = client.request("HEAD", url, "", {{"Authorization", "Bearer " + me.access}});
        const auto part = client.request("GET", url, "",
                                         {{"Authorization", "Bearer " + me.access}, {"Range", "bytes=0-3"}});
        // The stored body is 31 bytes long, so a range from 999 starts past its end and gives 416.
        // That error answer must carry the same protective headers as the file itself.
        const auto outside = client.request(
            "GET", url, "", {{"Authorization", "Bearer " + me.access}, {"Range", "bytes=999-"}});
        ASSERT_EQ(part.status, 206);
        ASSERT_EQ(outside.status, 416);
        for (const auto* answer : {&whole, &head, &part, &outside}) {
            const std::string disposition = answer->header("content-disposition");
            EXPECT_EQ(disposition.rfind(c.in_place ? "inline;" : "attachment;", 0), 0u)
                << c.type << " " << answer->status << ": " << disposition;
            const std::string policy = answer->header("content-security-policy");
            // The sandbox directive has to come first in the policy; the other directives may
            // stand anywhere.
            EXPECT_EQ(policy.rfind("sandbox", 0), 0u) << c.type << ": " << policy;
            EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << c.type;
            EXPECT_NE(policy.find(c.policy_part), std::string::npos) << c.type << ": " << policy;
            EXPECT_EQ(answer->header("x-content-type-options"), "nosniff") << c.type;
        }
    }
}

TEST_F(FilesTest, ARepeatedUploadWithTheSameKeyGivesTheSameFileWhateverTheBoundary) {
    const Headers key{{"Idempotency-Key", "7d1c0c57-28a4-4f8e-9a53-4f4c3c1f0a10"}};
    const Upload file{"фото.jpg", "image/jpeg", std::string(3000, 'j')};
    // The two raw bodies differ in their delimiters although the parts are equal, so a server
    // comparing whole bodies would take the repeat for another request.
    const auto first = upload(client, me.access, file, "----WebKitFormBoundaryAAAA", key);
    const auto repeat = upload(client, me.access, file, "----WebKitFormBoundaryBBBB", key);
    ASSERT_EQ(first.status, 201);
    ASSERT_EQ(repeat.status, 201);
    EXPECT_EQ(repeat.json()["fileKey"], first.json()["fileKey"]);
    EXPECT_EQ(repeat.header("idempotent-replayed"), "true");
    // Same name, type and length, with only the bytes changed: the content itself must count in
    // the comparison.
    const auto other =
        upload(client, me.access, {"фото.jpg", "image/jpeg", std::string(3000, 'k')}, "----x", key);
    EXPECT_EQ(other.status, 422);
    // Without a key every upload is a new file.
    EXPECT_NE(upload(client, me.access, file).json()["fileKey"],
              upload(client, me.access, file).json()["fileKey"]);
}

TEST(FilesLimit, AnUploadOverTheLimitIsRefused) {
    ServerProcess server({"--upload-limit", "1"});
    HttpClient client(server.port());
    const auto me = sign_in(client, "mechanic2@demo.velmo.test");
    // 1100 KiB is above 1 MiB (1024 KiB) and the later 900 KiB is below it, so the pair brackets
    // the limit from both sides.
    const auto big =
        upload(client, me.access,
               {"big.bin", "application/octet-stream", std::string(std::size_t{1100} * 1024, 'x')});
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.json()["code"], "request/too_large");
    // A new client opens its own connection, so this check does not depend on the state in which
    // the refused upload left the first one. The token works on either.
    HttpClient fresh(server.port());
    EXPECT_EQ(upload(fresh, me.access,
                     {"small.bin", "application/octet-stream", std::string(std::size_t{900} * 1024, 'x')})
                  .status,
              201);
}
