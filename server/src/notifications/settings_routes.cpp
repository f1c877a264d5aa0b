/*
 * Serves the list of role options and the company's notification settings over three routes.
 * Settings are kept as text rows, one per company and key, and travel as JSON strings, even for
 * switches and minutes. A PATCH runs in a fixed order: the right is checked, then each pair, then
 * one transaction writes them, and only then does the company's live event go out. The role
 * grouping behind the options route also decides which roles alert_roles may name, so what is
 * offered and what is accepted agree.
 */
#include <array>
#include <nlohmann/json.hpp>
#include <set>

#include "accounts/directory.h"
#include "common/clock.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "notifications/routes.h"
#include "store/database.h"

namespace velmo::notifications {

namespace {

using nlohmann::json;

struct RoleOption {
    std::string slug;
    std::string name;
    std::string kind;
};

// Office roles receive alerts; field performers and people of the managing companies do not.
std::string kind_of(const std::string& slug, bool performer) {
    // The flag wins over the slug: a role with slug "bot" that is marked as performer becomes
    // "performer", not "external".
    if (performer) return "performer";
    if (slug == "uk_representative" || slug == "ukrepresentative" || slug == "uk-representative" ||
        slug == "public" || slug == "bot") {
        return "external";
    }
    // A slug missing from the list above lands here, so a new outside role counts as staff until
    // its slug is added.
    return "staff";
}

// System roles come first, then the rest, each group in rowid order. The kind is worked out on
// each read and not stored, so a change in kind_of applies to existing roles at once.
std::vector<RoleOption> role_options(store::Database& db, const std::string& company_id) {
    std::vector<RoleOption> out;
    for (const auto& row : db.query(
             "SELECT slug, name, is_performer FROM roles WHERE company_id = ? ORDER BY is_system DESC, rowid",
             {company_id})) {
        out.push_back({row.text(0), row.text(1), kind_of(row.text(0), row.flag(2))});
    }
    return out;
}

http::ApiError invalid_value(const std::string& key) {
    return {400,
            "company_settings/invalid_value",
            "Недопустимое значение настройки.",
            {{"field", key}, {"error", "invalid setting value"}}};
}

// An exact comparison: "True" or "030" does not match "true" or "30".
bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed) {
        if (value == a) return true;
    }
    return false;
}

// Every key the company may set, each with the check of its values ("" restores the default).
const std::array<const char*, 6> kKeys{"proactive_alerts_enabled", "alert_sla_enabled",
                                       "alert_anomaly_enabled",    "alert_roles",
                                       "alert_warn_minutes",       "alert_sensitivity"};

// Returns quietly when the value fits and throws a 400 when it does not. The key must already be
// known to be in kKeys, because a key not named here falls through to the true/false check.
void check_value(store::Database& db, const std::string& company_id, const std::string& key,
                 const std::string& value) {
    // This has to come before the role loop, which would otherwise look for a role with an empty
    // slug and refuse the value.
    if (value.empty()) return;
    if (key == "alert_roles") {
        std::set<std::string> staff;
        for (const auto& role : role_options(db, company_id)) {
            if (role.kind == "staff") staff.insert(role.slug);
        }
        std::set<std::string> seen;
        std::size_t start = 0;
        // The bound is <= so that a trailing comma still gives one last, empty slug: for "admin,"
        // the size is 6, start becomes 6, and substr(6) yields "", which is looked up like the
        // others.
        while (start <= value.size()) {
            const auto comma = value.find(',', start);
            const std::string slug =
                value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // insert() reports false for a slug already seen, so a repeated role is refused as
            // well as an unknown or non-staff one. Slugs are not trimmed: "a, b" looks for " b".
            if (!staff.contains(slug) || !seen.insert(slug).second) throw invalid_value(key);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return;
    }
    // The three keys not named here are switches and share the last check.
    const bool ok = key == "alert_warn_minutes"  ? one_of(value, {"15", "30", "60", "120", "240"})
                    : key == "alert_sensitivity" ? one_of(value, {"low", "medium", "high"})
                                                 : one_of(value, {"true", "false"});
    if (!ok) throw invalid_value(key);
}

// Starts with each known key set to "" and lays the stored rows over that, so a client gets the
// full set even for a company that has saved nothing. Stored keys outside kKeys are left out.
json settings_view(store::Database& db, const std::string& company_id) {
    json settings = json::object();
    for (const char* key : kKeys) settings[key] = "";
    for (const auto& row :
         db.query("SELECT key, value FROM company_settings WHERE company_id = ?", {company_id})) {
        if (settings.contains(row.text(0))) settings[row.text(0)] = row.text(1);
    }
    return {{"settings", std::move(settings)}};
}

void require_manage(Services& services, const http::Caller& who) {
    if (!accounts::Directory(services.db).has_right(who.company_id, who.user_id, "org.manage")) {
        throw http::errors::forbidden();
    }
}

}  // namespace

void add_settings_routes(http::Router& router, Services& services) {
    // Needs no org.manage right, unlike the two settings routes below.
    router.add("GET", "/roles/options", http::Access::Member, [&services](http::Call& call) {
        json roles = json::array();
        for (const auto& role : role_options(services.db, call.who().company_id)) {
            roles.push_back({{"slug", role.slug}, {"name", role.name}, {"kind", role.kind}});
        }
        return http::json_response({{"roles", std::move(roles)}});
    });

    router.add("GET", "/company-settings", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_manage(services, who);
        return http::json_response(settings_view(services.db, who.company_id));
    });

    router.add("PATCH", "/company-settings", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_manage(services, who);
        const auto body = http::json_body(call.request);
        if (body.empty()) {
            throw http::ApiError(400, "request/invalid_field", "Нет изменений настроек.",
                                 {{"field", "body"}, {"error", "no setting given"}});
        }
        auto& db = services.db;
        // All pairs are checked before the first write, so one bad value means that nothing from
        // the request is saved.
        for (const auto& [key, value] : body.items()) {
            if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
                throw http::ApiError(400, "company_settings/unknown_key", "Неизвестная настройка.",
                                     {{"field", key}, {"error", "unknown setting"}});
            }
            // The type test must come first, since get_ref throws its own JSON error on a value
            // that is not a string. The limit counts bytes, not characters, so Cyrillic text
            // reaches it at about 500 letters.
            if (!value.is_string() || value.get_ref<const std::string&>().size() > 1000)
                throw invalid_value(key);
            check_value(db, who.company_id, key, value.get<std::string>());
        }
        auto tx = db.transaction();
        for (const auto& [key, value] : body.items()) {
            // An upsert on company and key, so saving again replaces the row. Restoring a default
            // stores "" instead of deleting the row, which keeps the time and the person of that
            // change.
            db.execute(
                "INSERT INTO company_settings (company_id, key, value, updated_at, updated_by) VALUES (?, ?, "
                "?, ?, ?) "
                "ON CONFLICT (company_id, key) DO UPDATE SET value = excluded.value, updated_at = "
                "excluded.updated_at, "
                "updated_by = excluded.updated_by",
                {who.company_id, key, value.get<std::string>(), now_iso(), who.user_id});
        }
        tx.commit();
        // Sent after the commit, so a client that reloads on this event reads the new values; the
        // event itself carries none.
        services.hub.to_company(who.company_id, "resource_changed", {{"resource", "company_settings"}});
        return http::json_response(settings_view(db, who.company_id));
    });
}

}  // namespace velmo::notifications
