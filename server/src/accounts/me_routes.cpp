/*
 * Serves the signed-in member's own profile, capabilities and password change. The user id comes
 * from call.who() and not from the body, so a request addresses the caller's own row. Changes are
 * validated first and written with one UPDATE, and the follow-up comes after: a profile edit is
 * announced through the hub, a password change ends the other sessions and writes a letter to the
 * outbox. A refusal is thrown, so the later steps do not run.
 */
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/passwords.h"
#include "accounts/routes.h"
#include "accounts/sessions.h"
#include "common/clock.h"
#include "common/encoding.h"
#include "files/file_store.h"
#include "http/errors.h"
#include "http/json.h"
#include "live/hub.h"
#include "outbox/outbox.h"
#include "store/database.h"

namespace velmo::accounts {

namespace {

// A text field of the profile: trimmed, clean, at most `max` characters; null or "" clears it when allowed.
std::optional<std::string> profile_text(const nlohmann::json& body, const char* field, std::size_t max,
                                        const char* label, bool required) {
    // Text made of spaces alone trims to "" and is treated like a missing value.
    const auto value = http::optional_string(body, field);
    const std::string text = value ? std::string(trim(*value)) : std::string();
    if (text.empty()) {
        if (required) throw http::errors::invalid_field(field, std::string("Укажите ") + label + ".");
        return std::nullopt;
    }
    // The limit applies after trimming and counts characters, not bytes, so Cyrillic text gets the
    // same length as Latin.
    if (!is_clean_utf8(text) || utf8_length(text) > max) {
        throw http::errors::invalid_field(field, std::string("Проверьте поле «") + label + "».");
    }
    return text;
}

}  // namespace

void add_me_routes(http::Router& router, Services& services) {
    router.add("GET", "/users/me", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        return http::json_response(Directory(services.db).user_view(who.company_id, who.user_id));
    });

    router.add("PATCH", "/users/me", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto body = http::json_body(call.request);
        // Every field is checked before anything is written: a refused field leaves the profile as it was.
        // A field left out of the body keeps its value.
        std::optional<store::Value> name;
        // Each of these has three states: no value means the field was absent, a null Value means
        // it is to be cleared, and text replaces the old content.
        std::optional<store::Value> phone;
        std::optional<store::Value> avatar;
        // With required set, profile_text throws on empty text instead of returning nothing, so
        // there is a value to dereference. A name can therefore be changed but not cleared.
        if (body.contains("name")) name = *profile_text(body, "name", 150, "имя", true);
        if (body.contains("phone")) {
            const auto text = profile_text(body, "phone", 32, "телефон", false);
            // Only the character set is checked: "8 (900) 123" passes, "12a" does not.
            if (text && text->find_first_not_of("+0123456789 ()-") != std::string::npos) {
                throw http::errors::invalid_field("phone", "Проверьте номер телефона.");
            }
            phone = text ? store::Value(*text) : store::Value(nullptr);
        }
        if (body.contains("avatarUrl")) {
            // Only a file of the caller's own company may become the picture.
            const auto url = profile_text(body, "avatarUrl", 512, "фото", false);
            if (url && !services.files.find(who.company_id, files::FileStore::key_from_reference(*url))) {
                throw http::errors::invalid_field("avatarUrl", "Фото не найдено. Загрузите его снова.");
            }
            // The address is rebuilt from the file key, so the column holds one form whatever form
            // of reference was sent.
            avatar = url ? store::Value("/api/v1/files/" + files::FileStore::key_from_reference(*url))
                         : store::Value(nullptr);
        }
        // Turns presence into the 1 or 0 that each CASE tests. For a body of {"phone": ""} the
        // pairs are 0/null, 1/null, 0/null: the name and picture stay, and the phone becomes NULL.
        const auto given = [](const std::optional<store::Value>& v) { return std::int64_t{v ? 1 : 0}; };
        services.db.execute(
            "UPDATE users SET name = CASE WHEN ? THEN ? ELSE name END, "
            "phone = CASE WHEN ? THEN ? ELSE phone END, "
            "avatar_url = CASE WHEN ? THEN ? ELSE avatar_url END, updated_at = ? WHERE id = ?",
            {given(name), name.value_or(nullptr), given(phone), phone.value_or(nullptr), given(avatar),
             avatar.value_or(nullptr), now_iso(), who.user_id});
        // Read after the UPDATE, so the reply also includes the fields that were not sent.
        auto user = Directory(services.db).user_view(who.company_id, who.user_id);
        services.hub.to_company(who.company_id, "resource_changed",
                                {{"resource", "users"}, {"id", who.user_id}});
        return http::json_response(user);
    });

    router.add("GET", "/users/me/capabilities", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto caps = Directory(services.db).capabilities(who.company_id, who.user_id);
        return http::json_response({{"version", caps.version},
                                    {"perms", caps.perms},
                                    {"performer_role_slugs", caps.performer_role_slugs}});
    });

    router.add("POST", "/users/me/change-password", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        const auto body = http::json_body(call.request);
        // A missing password becomes "", so leaving out the new one ends in "too_short" instead of
        // a separate error.
        const auto old_password = http::optional_string(body, "oldPassword").value_or("");
        const auto new_password = http::optional_string(body, "newPassword").value_or("");
        Directory directory(services.db);
        const auto user = directory.user_by_id(who.user_id);
        // The current password is checked before the new one is judged. An account with no stored
        // hash fails here too, so this route cannot set a first password.
        if (!user || !verify_password(user->password_hash, old_password)) {
            throw http::ApiError(400, "invalid_current_password", "Текущий пароль введен неверно.");
        }
        if (const auto reason = weak_password_reason(new_password, user->email)) {
            throw http::ApiError(400, "auth/weak_password",
                                 "Пароль не соответствует требованиям. Используйте другой пароль.",
                                 {{"reason", *reason}});
        }
        // Plain text can be compared because old_password has just matched the stored hash.
        // Comparing hashes would not work, as each one has its own salt.
        if (new_password == old_password) {
            throw http::ApiError(400, "auth/password_unchanged",
                                 "Новый пароль должен отличаться от текущего.");
        }
        // Also clears the flag that asks for a password change.
        services.db.execute(
            "UPDATE users SET password_hash = ?, password_change_required = 0, updated_at = ? WHERE id = ?",
            {hash_password(new_password), now_iso(), who.user_id});
        // Whoever else knew the old password is signed out everywhere; this device stays signed in. Not
        // inside another transaction: sockets close once the end is committed, so a quick reconnect is
        // refused.
        services.sessions.end_others(who.user_id, who.session_id);
        // Uses the user read before the update, which is fine because neither email nor name has
        // changed.
        services.outbox.write("password-changed", user->email, "Пароль изменен",
                              "Здравствуйте, " + user->name +
                                  "!\n\nПароль для входа в Velmo изменен. Если это были не вы, обратитесь к "
                                  "администратору компании.");
        return http::no_content();
    });
}

}  // namespace velmo::accounts
