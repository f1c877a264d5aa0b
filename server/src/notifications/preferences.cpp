/*
 * Reads and saves a person's notification switches, translating between API keys and table columns
 * through kSwitches. A person without a row has everything on; save_preferences creates the row at
 * the first change. preference_of_kind and preference_on work as a pair: the first names the
 * switch for a notification kind, the second looks it up.
 */
#include "notifications/preferences.h"

#include <array>
#include <utility>

#include "common/clock.h"
#include "http/errors.h"

namespace velmo::notifications {

namespace {

// API key and column, in the order of the settings screen. Columns are fixed text, never input.
constexpr std::array<std::pair<const char*, const char*>, 6> kSwitches{{
    {"ticketNewEnabled", "ticket_new"},
    {"ticketStatusEnabled", "ticket_status"},
    {"chatEnabled", "chat"},
    {"reactionsEnabled", "reactions"},
    {"chatPreviewDirectEnabled", "chat_preview_direct"},
    {"chatPreviewGroupEnabled", "chat_preview_group"},
}};

// Returns null for an unknown key. Since the result comes from the fixed table and not from the
// caller's text, it can be joined into SQL, where a column name cannot be a bound parameter.
const char* column_of(const std::string& key) {
    for (const auto& [name, column] : kSwitches) {
        if (key == name) return column;
    }
    return nullptr;
}

}  // namespace

nlohmann::json preferences_view(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    const auto row = db.query_one(
        "SELECT ticket_new, ticket_status, chat, reactions, chat_preview_direct, chat_preview_group "
        "FROM notification_preferences WHERE company_id = ? AND user_id = ?",
        {company_id, user_id});
    nlohmann::json view = nlohmann::json::object();
    // Columns are read by position, so the SELECT list above must keep the same order as
    // kSwitches. Swapping two entries in just one of them would show one switch's value under
    // another's name.
    for (std::size_t i = 0; i < kSwitches.size(); ++i) view[kSwitches[i].first] = row ? row->flag(i) : true;
    return view;
}

nlohmann::json save_preferences(store::Database& db, const std::string& company_id, std::int64_t user_id,
                                const nlohmann::json& body) {
    if (!body.is_object() || body.empty()) {
        throw http::ApiError(400, "request/invalid_field", "Нет изменений настроек.",
                             {{"field", "body"}, {"error", "no preference given"}});
    }
    // Everything is checked before the first write, so a bad key late in the body leaves the
    // earlier ones unsaved too.
    for (const auto& [key, value] : body.items()) {
        if (!column_of(key)) {
            throw http::ApiError(400, "request/invalid_field", "Неизвестная настройка уведомлений.",
                                 {{"field", key}, {"error", "unknown preference"}});
        }
        if (!value.is_boolean()) {
            throw http::ApiError(400, "request/invalid_field", "Значение настройки должно быть логическим.",
                                 {{"field", key}, {"error", "preference must be a boolean"}});
        }
    }
    auto tx = db.transaction();
    // Creates the row with every switch on, or leaves an existing one alone. Saving
    // {"chatEnabled": false} for a new person therefore gives chat 0 and 1 in the other five.
    db.execute(
        "INSERT OR IGNORE INTO notification_preferences (company_id, user_id, updated_at) VALUES (?, ?, ?)",
        {company_id, user_id, now_iso()});
    for (const auto& [key, value] : body.items()) {
        // column_of cannot return null here, because the loop above has already refused unknown
        // keys.
        db.execute(std::string("UPDATE notification_preferences SET ") + column_of(key) +
                       " = ?, updated_at = ? WHERE company_id = ? AND user_id = ?",
                   {std::int64_t{value.get<bool>() ? 1 : 0}, now_iso(), company_id, user_id});
    }
    tx.commit();
    return preferences_view(db, company_id, user_id);
}

bool preference_on(store::Database& db, const std::string& company_id, std::int64_t user_id,
                   const std::string& key) {
    const char* column = column_of(key);
    // An unknown key counts as on, so a mistyped key in a caller lets notifications through
    // without any error.
    if (!column) return true;
    const auto row = db.query_one(std::string("SELECT ") + column +
                                      " FROM notification_preferences WHERE company_id = ? AND user_id = ?",
                                  {company_id, user_id});
    return !row || row->flag(0);
}

// The kinds must match the constants in notify.h and the results the keys in kSwitches; note
// "reaction" against "reactionsEnabled". A kind not listed here cannot be switched off.
std::string preference_of_kind(const std::string& kind) {
    if (kind == "ticket_new") return "ticketNewEnabled";
    if (kind == "ticket_status") return "ticketStatusEnabled";
    if (kind == "chat") return "chatEnabled";
    if (kind == "reaction") return "reactionsEnabled";
    return "";
}

}  // namespace velmo::notifications
