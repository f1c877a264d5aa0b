/*
 * Stores and checks what an account can be asked for beyond its first factor: authenticator codes,
 * recovery codes and an additional password. Each kind is kept in the form its check needs: the
 * authenticator secret is encrypted, recovery codes are keyed hashes, and the password is hashed
 * by the accounts module. One area key serves both encryption and recovery hashes, separated by a
 * text label, so changing it makes stored secrets unreadable and recovery codes unmatched. Nothing
 * here limits guessing; callers must count failures.
 */
#include "signin/second_factor.h"

#include <sodium.h>

#include "accounts/passwords.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "signin/totp.h"

namespace velmo::signin {

namespace {

// "abcd-efgh" from lower-case base32, easy to read out and type.
std::string new_recovery_code() {
    // Five bytes are 40 bits, which is exactly eight base32 characters of five bits, so both
    // halves are full and no padding appears.
    const std::string text = base32_encode(random_bytes(5));
    return text.substr(0, 4) + "-" + text.substr(4, 4);
}

// Applied when codes are stored and when they are typed, so both hash alike: " ABCD-EF GH" becomes
// "abcd-efgh". The hyphen is kept and is part of the hashed text.
std::string normalise_recovery_code(const std::string& code) {
    std::string out;
    for (const char c : to_lower_ascii(trim(code))) {
        if (c != ' ') out += c;
    }
    return out;
}

}  // namespace

// Authenticator secrets must be readable to check codes, so they are sealed with this area's key rather
// than hashed: a copy of the database alone does not give them away.
std::string SecondFactor::seal(const std::string& secret) const {
    const std::string key = hmac_sha256(key_, "totp-seal").substr(0, crypto_secretbox_KEYBYTES);
    // A fresh nonce for each sealing, as secretbox must not see the same nonce twice under one
    // key. It is not secret and is stored in front of the box.
    std::string nonce = random_bytes(crypto_secretbox_NONCEBYTES);
    std::string box(secret.size() + crypto_secretbox_MACBYTES, '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()),
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          reinterpret_cast<const unsigned char*>(nonce.data()),
                          reinterpret_cast<const unsigned char*>(key.data()));
    // For a 20-byte secret this is 24 bytes of nonce, 16 of authentication tag and 20 of
    // ciphertext: 60 bytes, or 80 characters.
    return base64url_encode(nonce + box);
}

std::optional<std::string> SecondFactor::unseal(const std::string& sealed) const {
    const auto bytes = base64url_decode(sealed);
    // Anything shorter than 40 bytes cannot hold a nonce and a tag, and the subtraction that sizes
    // the secret below would wrap around.
    if (!bytes || bytes->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const std::string key = hmac_sha256(key_, "totp-seal").substr(0, crypto_secretbox_KEYBYTES);
    const std::string nonce = bytes->substr(0, crypto_secretbox_NONCEBYTES);
    const std::string box = bytes->substr(crypto_secretbox_NONCEBYTES);
    std::string secret(box.size() - crypto_secretbox_MACBYTES, '\0');
    // Fails when the key differs or the stored bytes were altered, so a damaged row gives nothing
    // rather than a wrong secret.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                   reinterpret_cast<const unsigned char*>(box.data()), box.size(),
                                   reinterpret_cast<const unsigned char*>(nonce.data()),
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0) {
        return std::nullopt;
    }
    return secret;
}

std::string SecondFactor::recovery_hash(std::int64_t user_id, const std::string& code) const {
    // The user id is part of the input, so equal codes of two accounts have different hashes.
    return hex_encode(hmac_sha256(key_, "recovery:" + std::to_string(user_id) + ":" + code));
}

bool SecondFactor::has_totp(std::int64_t user_id) {
    return db_.query_one("SELECT 1 FROM signin_totp WHERE user_id = ?", {user_id}).has_value();
}

bool SecondFactor::check_totp(std::int64_t user_id, const std::string& code, std::int64_t unix_seconds) {
    // Covers reading last_step and writing the new one, so the comparison and the update belong
    // together. The early returns leave without a commit, having changed nothing.
    auto tx = db_.transaction();
    const auto row = db_.query_one("SELECT secret, last_step FROM signin_totp WHERE user_id = ?", {user_id});
    if (!row) return false;
    const auto secret = unseal(row->text(0));
    if (!secret) return false;
    const auto step = totp_match(*secret, code, unix_seconds);
    // A code already used (seen by someone looking over a shoulder) does not sign in again.
    if (!step || *step <= row->integer(1)) return false;
    // Moves the floor up to the matched step: after step 58 is accepted, codes for 58 and for 57
    // are both refused.
    db_.execute("UPDATE signin_totp SET last_step = ? WHERE user_id = ?", {*step, user_id});
    tx.commit();
    return true;
}

bool SecondFactor::use_recovery_code(std::int64_t user_id, const std::string& code) {
    const std::string normal = normalise_recovery_code(code);
    if (normal.empty() || normal.size() > 32) return false;
    // Finding and spending are one statement. A second use matches no row because used_at is set,
    // so the count is 0 and the answer false.
    return db_.execute(
               "UPDATE signin_recovery_codes SET used_at = ? WHERE user_id = ? AND code_hash = ? AND used_at "
               "IS "
               "NULL",
               {now_iso(), user_id, recovery_hash(user_id, normal)}) == 1;
}

SecondFactor::Enrolment SecondFactor::enable_totp(std::int64_t user_id) {
    Enrolment enrolment{random_bytes(20), {}};
    // The new secret and its recovery codes take effect together at the commit.
    auto tx = db_.transaction();
    // Enrolling again replaces the secret and puts last_step back to 0, so steps used with the old
    // secret do not block the new one.
    db_.execute(
        "INSERT INTO signin_totp (user_id, secret, last_step, enabled_at) VALUES (?, ?, 0, ?) "
        "ON CONFLICT (user_id) DO UPDATE SET secret = excluded.secret, last_step = 0, "
        "enabled_at = excluded.enabled_at",
        {user_id, seal(enrolment.secret), now_iso()});
    // Old recovery codes go, used or not; otherwise they would still open an account whose
    // authenticator was replaced.
    db_.execute("DELETE FROM signin_recovery_codes WHERE user_id = ?", {user_id});
    for (int i = 0; i < kRecoveryCodes; ++i) {
        const std::string code = new_recovery_code();
        db_.execute("INSERT INTO signin_recovery_codes (user_id, code_hash) VALUES (?, ?)",
                    {user_id, recovery_hash(user_id, normalise_recovery_code(code))});
        // The readable code is kept for the returned value alone. The table has its hash, so the
        // caller must show it now.
        enrolment.recovery_codes.push_back(code);
    }
    tx.commit();
    return enrolment;
}

std::optional<std::string> SecondFactor::cloud_password_hint(std::int64_t user_id) {
    const auto row = db_.query_one("SELECT hint FROM signin_cloud_passwords WHERE user_id = ?", {user_id});
    // No row means no additional password; an empty hint still means there is one, so callers
    // should test the optional and not the text.
    if (!row) return std::nullopt;
    return row->text(0);
}

bool SecondFactor::check_cloud_password(std::int64_t user_id, const std::string& password) {
    const auto row =
        db_.query_one("SELECT password_hash FROM signin_cloud_passwords WHERE user_id = ?", {user_id});
    return row && accounts::verify_password(row->text(0), password);
}

void SecondFactor::set_cloud_password(std::int64_t user_id, const std::string& password,
                                      const std::string& hint) {
    // Password and hint are replaced together, so an old hint does not stay beside a new password.
    db_.execute(
        "INSERT INTO signin_cloud_passwords (user_id, password_hash, hint) VALUES (?, ?, ?) "
        "ON CONFLICT (user_id) DO UPDATE SET password_hash = excluded.password_hash, hint = excluded.hint",
        {user_id, accounts::hash_password(password), hint});
}

}  // namespace velmo::signin
