/*
 * Issues and checks six-digit e-mailed codes, and holds the address rules and sending limits
 * around them. Each address has one row in signin_email_codes, which is either a login code
 * (company_grant 0) or a permission to create a company (company_grant 1). issue() and check()
 * work on the first state, grant_company_creation() and take_company_grant() on the second, and
 * writing either replaces the other.
 */
#include "signin/email_codes.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"

namespace velmo::signin {

// The address is part of the hashed text, so a code fits just the address it was issued for.
// Callers must pass the same spelling each time, which normal_login() provides.
std::string EmailCodes::hash(const std::string& email, const std::string& code) const {
    return hex_encode(hmac_sha256(key_, "login-code:" + email + ":" + code));
}

std::string EmailCodes::issue(const std::string& email) {
    const std::string digits = std::to_string(randombytes_uniform(1'000'000));
    // Pads to six digits: 42 becomes "000042". The number is below 1000000, so the subtraction
    // cannot go under zero.
    std::string code = std::string(6 - digits.size(), '0') + digits;
    db_.execute(
        "INSERT INTO signin_email_codes (email, code_hash, attempts, expires_at, company_grant) "
        "VALUES (?, ?, 0, ?, 0) ON CONFLICT (email) DO UPDATE SET code_hash = excluded.code_hash, "
        "attempts = 0, expires_at = excluded.expires_at, company_grant = 0",
        {email, hash(email, code), iso_after_seconds(kLifetimeSeconds)});
    return code;
}

EmailCodes::Check EmailCodes::check(const std::string& email, const std::string& code, bool spend) {
    auto tx = db_.transaction();
    const auto row = db_.query_one(
        "SELECT code_hash, attempts, expires_at FROM signin_email_codes WHERE email = ? AND company_grant = "
        "0",
        {email});
    if (!row || row->text(2) <= now_iso()) return Check::Missing;
    // After five wrong answers even the right code is refused, until issue() writes a new one and
    // resets the count.
    if (row->integer(1) >= kTries) return Check::TooManyTries;
    if (code.size() != 6 || !constant_time_equal(hash(email, code), row->text(0))) {
        db_.execute("UPDATE signin_email_codes SET attempts = attempts + 1 WHERE email = ?", {email});
        // A wrong answer also commits, as the raised count must be kept.
        tx.commit();
        return Check::Wrong;
    }
    if (spend) db_.execute("DELETE FROM signin_email_codes WHERE email = ?", {email});
    tx.commit();
    return Check::Passed;
}

void EmailCodes::grant_company_creation(const std::string& email, const std::string& code) {
    // Writes the code back with the grant flag set and a fresh 900-second lifetime. check() looks
    // for company_grant = 0, so it no longer finds this code.
    db_.execute(
        "INSERT INTO signin_email_codes (email, code_hash, attempts, expires_at, company_grant) "
        "VALUES (?, ?, 0, ?, 1) ON CONFLICT (email) DO UPDATE SET code_hash = excluded.code_hash, "
        "attempts = 0, expires_at = excluded.expires_at, company_grant = 1",
        {email, hash(email, code), iso_after_seconds(kGrantSeconds)});
}

bool EmailCodes::take_company_grant(const std::string& email, const std::string& code) {
    auto tx = db_.transaction();
    const auto row = db_.query_one(
        "SELECT code_hash, expires_at FROM signin_email_codes WHERE email = ? AND company_grant = 1",
        {email});
    if (!row || row->text(1) <= now_iso() || code.size() != 6 ||
        !constant_time_equal(hash(email, code), row->text(0))) {
        return false;
    }
    // Deleting the row in the same transaction as the check makes the grant work once.
    db_.execute("DELETE FROM signin_email_codes WHERE email = ?", {email});
    tx.commit();
    return true;
}

std::string normal_login(const std::string& text) { return to_lower_ascii(trim(text)); }

bool email_shaped(const std::string& email) {
    if (email.size() > 254 || !is_clean_utf8(email)) return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
    const auto dot = email.find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= email.size()) return false;
    for (const char c : email) {
        // Without the cast, bytes of non-ASCII letters could be negative where char is signed and
        // would be refused as control characters.
        if (static_cast<unsigned char>(c) <= ' ') return false;
    }
    return true;
}

std::string required_email(const nlohmann::json& body) {
    // A missing email becomes an empty string, which has no "@" and so gets the same 400.
    std::string email = normal_login(http::optional_string(body, "email").value_or(""));
    if (!email_shaped(email)) throw http::ApiError(400, "auth/invalid_email", "Введите адрес почты.");
    return email;
}

void limit_code_requests(Throttle& throttle, const std::string& email, const std::string& client) {
    constexpr std::int64_t kResendSeconds = 60;
    constexpr int kPerClient = 30;
    constexpr std::int64_t kClientWindowSeconds = 600;
    // The address is checked first, so a resend refused here does not count against the client.
    if (!throttle.hit("code:" + email, 1, kResendSeconds, kResendSeconds)) {
        throw http::ApiError(429, "auth/code_resend_too_soon",
                             "Код уже отправлен. Дождитесь письма или повторите отправку через минуту.");
    }
    if (!throttle.hit("code-client:" + client, kPerClient, kClientWindowSeconds, kClientWindowSeconds)) {
        throw http::ApiError(429, "auth/too_many_requests", "Слишком много запросов. Повторите позже.");
    }
}

}  // namespace velmo::signin
