/*
 * Checks minisign verification with signatures made on the spot by a random test key, and against
 * the real minisign program in both directions. Most cases go through verifyError, which verifies
 * the same bytes once from memory and once from a file and turns a thrown UpdateError into its
 * text; an empty string means the signature was accepted. The cross-check with the program shells
 * out to it and stops at once when it is not on the PATH.
 */
#include "core/updater/minisign.h"

#include <gtest/gtest.h>

#include "core/updater/update_error.h"
#include "update_fixture.h"

namespace velmo {
namespace {

using testing::TempDir;
using testing::TestKey;

// The error of checking the bytes in memory, which must be the error of checking them as a file
// (read in pieces for "ED").
std::string verifyError(const std::string& setting, const std::string& signatureFile,
                        const std::string& data) {
    // Only UpdateError becomes text. Any other exception leaves the helper and fails the test, so
    // a wrong exception type cannot pass for a refusal.
    auto errorOf = [&](auto&& verify) {
        try {
            verify();
            return std::string();
        } catch (const UpdateError& e) {
            return std::string(e.what());
        }
    };
    std::string inMemory =
        errorOf([&] { verifyUpdateSignature(setting, encodeBase64(signatureFile), data); });
    TempDir dir;
    testing::writeFile(dir.path / "archive", data);
    std::string ofFile =
        errorOf([&] { verifyUpdateFile(setting, encodeBase64(signatureFile), dir.path / "archive"); });
    // EXPECT and not ASSERT, because gtest's fatal assertions only work in functions that return
    // void.
    EXPECT_EQ(inMemory, ofFile);
    return inMemory;
}

TEST(Minisign, AcceptsBothTagsAndRefusesEveryTamperedPart) {
    TestKey key, other;
    // Longer than one piece of the file reader.
    const std::string archive = "the archive's bytes \x01\x02\x03" + std::string(size_t{200} * 1024, 'x');
    const std::string hashed = key.sign(archive, "ED"), legacy = key.sign(archive, "Ed");

    // The replacement has the same length and leaves the file well-formed, so nothing but the
    // global signature, which covers the trusted comment, can notice the change.
    std::string tamperedComment = hashed;
    tamperedComment.replace(tamperedComment.find("file:"), 5, "FILE:");
    // The first line break ends the untrusted comment, so the four characters after it open the
    // base64 of the signature line. "!" is outside the base64 alphabet.
    std::string badBase64 = hashed;
    badBase64.replace(badBase64.find('\n') + 1, 4, "!!!!");

    // An empty error means accepted. The others are compared as whole texts, which keeps a wrong
    // key, a malformed file and a failed verification apart.
    struct Case {
        const char* what;
        std::string setting, signature, data, error;
    };
    for (const Case& c : std::vector<Case>{
             {"ED over the hash", key.setting(), hashed, archive, ""},
             {"legacy Ed over the bytes", key.setting(), legacy, archive, ""},
             {"another key", key.setting(), other.sign(archive), archive, kDifferentKeyText},
             {"tampered archive", key.setting(), hashed, archive + "x", kVerificationFailedText},
             {"tampered archive, legacy", key.setting(), legacy, "x" + archive, kVerificationFailedText},
             {"tampered trusted comment", key.setting(), tamperedComment, archive, kVerificationFailedText},
             {"bad base64 inside the signature file", key.setting(), badBase64, archive,
              kInvalidMinisignText},
             {"unknown algorithm", key.setting(), key.sign(archive, "XX"), archive, kInvalidMinisignText},
             {"no trusted comment line", key.setting(), "untrusted comment: x\nAAAA\n", archive,
              kInvalidMinisignText},
             {"key setting not base64", "%%%", hashed, archive, kInvalidMinisignText},
         }) {
        EXPECT_EQ(verifyError(c.setting, c.signature, c.data), c.error) << c.what;
    }
}

TEST(Minisign, SignatureThatIsNotBase64NamesTheSigFile) {
    TestKey key;
    try {
        // The signature goes in as it is, without the encodeBase64 that verifyError adds, so the
        // outer decoding is the step that fails.
        verifyUpdateSignature(key.setting(), "not base64!", "data");
        FAIL() << "accepted";
    } catch (const UpdateError& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("valid base64"), std::string::npos) << text;
        EXPECT_NE(text.find("`.sig` file"), std::string::npos) << text;
    }
}

// The format is the one Debian's minisign reads and writes.
TEST(Minisign, AgreesWithTheMinisignProgram) {
    ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0)
        << "minisign is installed by scripts/bootstrap";
    TempDir dir;
    auto p = [&](const char* name) { return (dir.path / name).string(); };
    testing::writeFile(p("velmo.tar.gz"), "archive made for the cross-check\n");
    std::string quiet = " >/dev/null 2>&1";
    // -W makes a key without a password; otherwise the program would stop and ask for one.
    ASSERT_EQ(std::system(("minisign -G -W -p " + p("key.pub") + " -s " + p("key.sec") + quiet).c_str()), 0);
    // -l asks for the legacy format, and without it the program signs the hash. That is why
    // `prehashed` must equal legacy.empty() below.
    for (std::string legacy : {"", " -l"}) {
        std::string sign = "minisign -S" + legacy;
        sign += " -s " + p("key.sec");
        sign += " -m " + p("velmo.tar.gz");
        sign += " -x " + p("velmo.sig");
        sign += " -t 'release 1.0.5'" + quiet;
        ASSERT_EQ(std::system(sign.c_str()), 0);
        // The setting is the base64 of the whole key file, comment line included, the same form
        // TestKey::setting gives.
        std::string setting = encodeBase64(testing::readFile(p("key.pub")));
        std::string signature = testing::readFile(p("velmo.sig"));
        EXPECT_EQ(parseMinisignSignature(signature).prehashed, legacy.empty());
        EXPECT_EQ(verifyError(setting, signature, testing::readFile(p("velmo.tar.gz"))), "") << legacy;
        // The signature is well-formed and the key is the right one, so changed data has to fail
        // as a verification and not as a format error.
        EXPECT_EQ(verifyError(setting, signature, "something else"), kVerificationFailedText) << legacy;
    }

    // And minisign accepts what the test signer makes, with both tags.
    TestKey key;
    testing::writeFile(p("own.pub"), key.publicKeyFile());
    for (const char* tag : {"ED", "Ed"}) {
        testing::writeFile(p("own.sig"), key.sign(testing::readFile(p("velmo.tar.gz")), tag));
        EXPECT_EQ(std::system(("minisign -V -p " + p("own.pub") + " -m " + p("velmo.tar.gz") + " -x " +
                               p("own.sig") + quiet)
                                  .c_str()),
                  0)
            << tag;
    }
}

}  // namespace
}  // namespace velmo
