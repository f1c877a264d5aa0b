/*
 * Signs and verifies the access tokens and derives refresh tokens, with no database access. Both
 * issue paths build a JSON payload and pass it to sign(); verify() takes the token apart again and
 * fills the claims. Whether the session behind a valid token still stands is for the caller to
 * check.
 */
#include "accounts/tokens.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"

namespace velmo::accounts {

namespace {
const std::string kHeader = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");

// The signature covers the encoded header and payload including the dot between them, the same
// bytes verify() cuts out of the token.
std::string sign(const std::string& secret, const nlohmann::json& payload) {
    std::string token = kHeader + "." + base64url_encode(payload.dump());
    return token + "." + base64url_encode(hmac_sha256(secret, token));
}
}  // namespace

TokenSigner::TokenSigner(std::string secret, std::int64_t ttl_seconds)
    : secret_(std::move(secret)), ttl_(ttl_seconds) {}

std::string TokenSigner::issue(std::int64_t user_id, const std::string& company_id, std::int64_t session_id,
                               std::int64_t issued_at) const {
    // The user id is written as a string and the session id as a number; verify() refuses a token
    // with other types, so change the two together.
    const nlohmann::json payload = {{"sub", std::to_string(user_id)},
                                    {"tenant", company_id},
                                    {"sid", session_id},
                                    {"iat", issued_at},
                                    {"exp", issued_at + ttl_}};
    return sign(secret_, payload);
}

std::string TokenSigner::issue(std::int64_t user_id, const std::string& company_id,
                               std::int64_t session_id) const {
    return issue(user_id, company_id, session_id, now_seconds());
}

// Deterministic: the same spent token and secret give the same successor. If the secret or the
// prefix changes between a renewal and its retry, the retry derives a different successor, finds
// no row for it and is treated as reuse.
std::string TokenSigner::successor_refresh_token(std::string_view spent) const {
    return base64url_encode(hmac_sha256(secret_, "refresh-successor:" + std::string(spent)));
}

std::string TokenSigner::issue_read_only(std::int64_t user_id, const std::string& company_id,
                                         std::int64_t ttl_seconds) const {
    const std::int64_t now = now_seconds();
    return sign(secret_, {{"sub", std::to_string(user_id)},
                          {"tenant", company_id},
                          {"sid", 0},
                          {"imp", true},
                          {"iat", now},
                          {"exp", now + ttl_seconds}});
}

// The result starts as Invalid and each early return leaves it so. Claims may already be partly
// filled by then, so read them only after looking at the status.
TokenSigner::Result TokenSigner::verify(std::string_view token) const {
    Result result;
    // Exactly two dots are required. For "a.b.c" first is 1 and second is 3: the header is "a",
    // the payload "b", and the signed part "a.b".
    const size_t first = token.find('.');
    const size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return result;

    // Only our own header form is accepted: no "none", no other algorithm.
    const auto header = base64url_decode(token.substr(0, first));
    if (!header) return result;
    const auto header_json = nlohmann::json::parse(*header, nullptr, false);
    if (!header_json.is_object() || header_json.value("alg", "") != "HS256") return result;

    const auto signature = base64url_decode(token.substr(second + 1));
    // The signature is checked before the payload is decoded, so no claim is read from a token
    // this secret did not sign.
    if (!signature || !constant_time_equal(*signature, hmac_sha256(secret_, token.substr(0, second)))) {
        return result;
    }
    const auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
    if (!payload_text) return result;
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object and is refused on the next line.
    const auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
    if (!payload.is_object()) return result;
    const auto sub = payload.find("sub");
    const auto tenant = payload.find("tenant");
    const auto sid = payload.find("sid");
    const auto exp = payload.find("exp");
    if (sub == payload.end() || !sub->is_string() || tenant == payload.end() || !tenant->is_string() ||
        sid == payload.end() || !sid->is_number_integer() || exp == payload.end() ||
        !exp->is_number_integer()) {
        return result;
    }
    const std::string& sub_text = sub->get_ref<const std::string&>();
    // At most 18 digits, so stoll below can neither overflow nor throw.
    if (sub_text.empty() || sub_text.size() > 18 ||
        sub_text.find_first_not_of("0123456789") != std::string::npos) {
        return result;
    }
    result.claims.user_id = std::stoll(sub_text);
    result.claims.company_id = tenant->get<std::string>();
    result.claims.session_id = sid->get<std::int64_t>();
    result.claims.expires_at = exp->get<std::int64_t>();
    if (const auto imp = payload.find("imp"); imp != payload.end()) {
        if (!imp->is_boolean()) return result;
        result.claims.read_only = imp->get<bool>();
    }
    // The expiry second itself is already too late: issued at 1000 with a lifetime of 900, a token
    // is valid at 1899 and expired at 1900.
    result.status = result.claims.expires_at > now_seconds() ? Status::Valid : Status::Expired;
    return result;
}

std::string new_refresh_token() { return random_token(32); }

// No salt: the same token must give the same hash, because renew() finds the row by it.
std::string refresh_token_hash(std::string_view token) { return sha256_hex(token); }

}  // namespace velmo::accounts
