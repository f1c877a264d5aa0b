/*
 * Keeps one link row per company and finds it by company or by token. rotate creates the row or
 * overwrites it, and disable switches it off without deleting it. of_company returns the row in
 * either state, while live also asks that the link is enabled and the company active.
 */
#include "team/team_links.h"

#include "common/clock.h"
#include "common/crypto.h"

namespace velmo::team {

namespace {

// Reads by position, so both SELECTs below must keep this column order.
TeamLink read_link(const store::Row& row) { return {row.text(0), row.text(1), row.text(2), row.flag(3)}; }

}  // namespace

std::optional<TeamLink> TeamLinks::of_company(const std::string& company_id) {
    const auto row = db_.query_one(
        "SELECT company_id, token, role, enabled FROM team_links WHERE company_id = ?", {company_id});
    if (!row) return std::nullopt;
    return read_link(*row);
}

// The company's status is checked in the query, so a link stops working with its company though
// its own row is unchanged.
std::optional<TeamLink> TeamLinks::live(const std::string& token) {
    if (token.empty() || token.size() > 128) return std::nullopt;
    const auto row = db_.query_one(
        "SELECT l.company_id, l.token, l.role, l.enabled FROM team_links l JOIN companies c ON c.id = "
        "l.company_id WHERE l.token = ? AND l.enabled = 1 AND c.status = 'active'",
        {token});
    if (!row) return std::nullopt;
    return read_link(*row);
}

// The company's row is overwritten in place, which is what ends the old token. It also switches a
// disabled link back on.
TeamLink TeamLinks::rotate(const std::string& company_id, const std::string& role, std::int64_t by) {
    TeamLink link{company_id, random_token(24), role, true};
    db_.execute(
        "INSERT INTO team_links (company_id, token, role, enabled, updated_by, updated_at) VALUES (?, ?, ?, "
        "1, "
        "?, ?) ON CONFLICT (company_id) DO UPDATE SET token = excluded.token, role = excluded.role, "
        "enabled = 1, updated_by = excluded.updated_by, updated_at = excluded.updated_at",
        {company_id, link.token, role, by == 0 ? store::Value(nullptr) : store::Value(by), now_iso()});
    return link;
}

// The token stays in the row, but live no longer matches it. A `by` of 0 is saved as NULL, since
// the column refers to users.
void TeamLinks::disable(const std::string& company_id, std::int64_t by) {
    db_.execute("UPDATE team_links SET enabled = 0, updated_by = ?, updated_at = ? WHERE company_id = ?",
                {by == 0 ? store::Value(nullptr) : store::Value(by), now_iso(), company_id});
}

}  // namespace velmo::team
