// Forms received to disk as they arrive: the same parts whatever the sizes of the pieces the network
// delivers (a separator cut in two included), malformed forms noticed, and no file left behind.
#include "http/form_spool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/crypto.h"
#include "support/server_process.h"

using namespace velmo;

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t files_in(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Content full of CR, LF and dashes, so a separator's start shows up inside the data.
std::string tricky_content(std::size_t size) {
    std::string data;
    for (std::size_t i = 0; data.size() < size; ++i) data += i % 3 == 0 ? "\r\n--b" : "\r\n-x\r";
    data.resize(size);
    return data;
}

const std::string kBoundary = "b0undary";

std::string form_body(const std::string& content) {
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\nchat\r\n--" +
           kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"акт.pdf\"\r\n" +
           "Content-Type: application/pdf\r\n\r\n" + content + "\r\n--" + kBoundary + "--\r\n";
}

}  // namespace

TEST(FormSpool, GivesTheSamePartsWhateverPiecesTheBodyArrivesIn) {
    velmo::init_crypto();
    test::TempDir dir;
    const std::string content = tricky_content(300'000);
    const std::string body = form_body(content);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, body.size()}) {
        http::FormSpool spool(dir.path(), kBoundary);
        for (std::size_t at = 0; at < body.size(); at += piece)
            spool.feed(std::string_view(body).substr(at, piece));
        ASSERT_TRUE(spool.complete()) << piece;
        EXPECT_FALSE(spool.failed());
        auto& parts = spool.parts();
        ASSERT_EQ(parts.size(), 2u) << piece;
        EXPECT_EQ(parts[0].name, "context");
        EXPECT_FALSE(parts[0].filename);
        EXPECT_EQ(parts[0].value, "chat");
        EXPECT_EQ(parts[1].name, "file");
        EXPECT_EQ(parts[1].filename, "акт.pdf");
        EXPECT_EQ(parts[1].content_type, "application/pdf");
        EXPECT_EQ(parts[1].size, content.size());
        EXPECT_EQ(parts[1].sha256, sha256_hex(content));
        EXPECT_TRUE(read_file(parts[1].path) == content) << piece;
    }
    EXPECT_EQ(files_in(dir.path()), 0u);  // nobody took the files: removed with their spools
}

TEST(FormSpool, KeepsATakenFileAndNoticesBrokenForms) {
    velmo::init_crypto();
    test::TempDir dir;
    std::filesystem::path kept;
    {
        http::FormSpool spool(dir.path(), kBoundary);
        spool.feed(form_body("data"));
        ASSERT_TRUE(spool.complete());
        kept = spool.take(spool.parts()[1]);
    }
    EXPECT_EQ(read_file(kept), "data");
    EXPECT_EQ(files_in(dir.path()), 1u);
    std::filesystem::remove(kept);

    const std::string whole = form_body("data");
    for (const std::string& body : {
             whole.substr(0, whole.size() - 12),                    // cut before the closing delimiter
             "--other\r\n" + whole.substr(whole.find("\r\n") + 2),  // another boundary
             "--" + kBoundary + "\r\nX-No-Colon\r\n\r\nx\r\n--" + kBoundary + "--",
             "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" +
                 std::string(100'000, 'v') + "\r\n--" + kBoundary + "--",  // a field too large for memory
         }) {
        http::FormSpool spool(dir.path(), kBoundary);
        spool.feed(body);
        EXPECT_FALSE(spool.complete()) << body.substr(0, 60);
    }
    EXPECT_EQ(files_in(dir.path()), 0u);
}
