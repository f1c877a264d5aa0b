/*
 * Stores personal invitations and finds them again by their token. create returns the raw token
 * once and saves its SHA-256, pending hashes the token it is given and looks for that value, and
 * accept stamps the row so that pending no longer finds it.
 */
#include "team/invitations.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"

namespace velmo::team {

std::string Invitations::create(const std::string& company_id, std::int64_t user_id,
                                const std::vector<std::string>& roles, std::int64_t invited_by) {
    std::string token = random_token(32);
    // The roles are saved as a JSON array in one text column. An inviter of 0 becomes NULL,
    // because the column refers to users and 0 stands for nobody.
    db_.execute(
        "INSERT INTO team_invitations (company_id, user_id, roles, token_hash, invited_by, created_at, "
        "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {company_id, user_id, nlohmann::json(roles).dump(), sha256_hex(token),
         invited_by == 0 ? store::Value(nullptr) : store::Value(invited_by), now_iso(),
         iso_after_seconds(kLifetimeSeconds)});
    return token;
}

std::optional<Invitation> Invitations::pending(const std::string& token) {
    if (token.empty() || token.size() > 128) return std::nullopt;
    // Expiry is compared as text, so now_iso and iso_after_seconds must keep one sortable format.
    const auto row = db_.query_one(
        "SELECT id, company_id, user_id, roles FROM team_invitations WHERE token_hash = ? AND accepted_at IS "
        "NULL AND revoked_at IS NULL AND expires_at > ?",
        {sha256_hex(token), now_iso()});
    if (!row) return std::nullopt;
    Invitation invitation{row->integer(0), row->text(1), row->integer(2), {}};
    // With exceptions off, broken JSON gives a value that is not an array, and the invitation has
    // no roles.
    const auto roles = nlohmann::json::parse(row->text(3), nullptr, false);
    if (roles.is_array()) {
        for (const auto& role : roles) {
            if (role.is_string()) invitation.roles.push_back(role.get<std::string>());
        }
    }
    return invitation;
}

// Matches by id alone, so expiry and revocation must be checked through pending beforehand.
void Invitations::accept(std::int64_t id) {
    db_.execute("UPDATE team_invitations SET accepted_at = ? WHERE id = ?", {now_iso(), id});
}

std::string invitation_link(const std::string& origin, const std::string& token) {
    return origin + "/accept-invite/?token=" + token;
}

}  // namespace velmo::team
