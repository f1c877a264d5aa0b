/*
 * Checks values from request bodies and turns them into the form tickets store. The free functions
 * test only the value itself, while the Input methods look it up among the records of the one
 * company given at construction and return ids and names from there. Malformed values fail through
 * objects::invalid, well-formed ones that match nothing through an ApiError with its own code.
 * mechanic and file_keys answer a missing key and null alike, so a caller that must tell them
 * apart checks for the key first, as read_edit does.
 */
#include "tickets/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "common/clock.h"
#include "common/encoding.h"
#include "files/file_store.h"
#include "objects/fields.h"

namespace velmo::tickets {

namespace {

using nlohmann::json;

// The count must match the list: with too few names the spare entries are empty views, and `among`
// would then accept "".
constexpr std::array<std::string_view, 11> kKinds{"emergency", "stopped", "stuck", "intercom",
                                                  "dispatch_control", "qr_code", "maintenance", "repair",
                                                  "repair_emergency", "pto", "malfunction"};
// The same six names stand in the CHECK on tickets.status, so a new status needs a migration as
// well.
constexpr std::array<std::string_view, 6> kStatuses{"proposed", "new", "in_progress", "waiting", "completed", "archived"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& values, std::string_view value) {
    for (const auto known : values) {
        if (known == value) return true;
    }
    return false;
}

}  // namespace

bool known_kind(std::string_view kind) { return among(kKinds, kind); }
bool creatable_kind(std::string_view kind) {
    return kind == "emergency" || kind == "stopped" || kind == "stuck" || kind == "intercom";
}
bool incident_kind(std::string_view kind) { return kind == "stuck" || kind == "stopped"; }
bool known_status(std::string_view status) { return among(kStatuses, status); }

// Tests the form only: 36 characters, dashes at the four fixed places, hex digits of either case
// elsewhere.
bool is_uuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because isxdigit is undefined for negative values, which bytes outside
        // ASCII can be where char is signed.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The company is part of the query, so another company's object counts as not found.
Input::Object Input::object(const std::string& id) {
    const auto row =
        services_.db.query_one("SELECT id, title, address FROM objects WHERE company_id = ? AND id = ?", {company_id_, id});
    if (!row) {
        throw http::ApiError(400, "tickets/unknown_object", "Объект не найден. Выберите другой объект.",
                             {{"field", "objectId"}, {"error", "object not found"}});
    }
    // An untitled building goes by its address, as the register shows it.
    std::string title = row->text(1);
    if (title.empty()) title = row->text(2);
    return {row->text(0), title};
}

Input::Lift Input::lift(const std::string& object_id, const std::string& id) {
    auto found = find_lift(object_id, id);
    if (!found) {
        throw http::ApiError(400, "tickets/unknown_lift", "Лифт не найден у выбранного объекта.",
                             {{"field", "liftId"}, {"error", "lift not found at the object"}});
    }
    return std::move(*found);
}

// All three ids must match; a lift of the same company at another object gives nothing, which
// read_edit uses to drop a lift after a change of object.
std::optional<Input::Lift> Input::find_lift(const std::string& object_id, const std::string& id) {
    // NULLIF turns "" into NULL so that COALESCE moves on: an empty location with model "X" gives
    // the name "X", and if both are empty the name is null.
    const auto row = services_.db.query_one(
        "SELECT id, COALESCE(NULLIF(location, ''), NULLIF(model_name, '')), "
        "COALESCE(NULLIF(factory_number, ''), NULLIF(registration_number, '')), entrance "
        "FROM lifts WHERE company_id = ? AND object_id = ? AND id = ?",
        {company_id_, object_id, id});
    if (!row) return std::nullopt;
    return Lift{row->text(0), row->optional_text(1), row->optional_text(2), row->optional_text(3)};
}

std::optional<Input::Person> Input::mechanic(const json& body, const char* field) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    // Stays empty for a fraction, a boolean or text such as "12a", which then fail with the same
    // error as an unknown id.
    std::optional<std::int64_t> id;
    if (it->is_number_integer()) {
        id = it->get<std::int64_t>();
    } else if (it->is_string()) {
        const std::string text(trim(it->get_ref<const std::string&>()));
        if (text.empty()) return std::nullopt;
        // Any 18-digit number fits into 64 bits, so stoll cannot go out of range here; a sign is
        // refused by the digit test.
        if (text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos) id = std::stoll(text);
    }
    const auto unknown = [field] {
        return http::ApiError(400, "tickets/unknown_mechanic", "Исполнитель не найден в компании.",
                              {{"field", field}, {"error", "assignee is not a member of the company"}});
    };
    if (!id) throw unknown();
    accounts::Directory directory(services_.db);
    const auto user = directory.user_by_id(*id);
    // A disabled account is refused even while it is still a member.
    if (!user || user->disabled || !directory.is_member(company_id_, *id)) throw unknown();
    return Person{*id, user->name};
}

// One bad entry fails the whole list; missing or null gives an empty list.
std::vector<std::string> Input::file_keys(const json& body, const char* field) {
    std::vector<std::string> keys;
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return keys;
    // The limit of 100 counts entries as sent, before repeats are dropped.
    if (!it->is_array() || it->size() > 100) {
        throw objects::invalid(field, "field must be a list of file keys", "Некорректный список вложений.");
    }
    for (const auto& item : *it) {
        if (!item.is_string()) {
            throw objects::invalid(field, "field must be a list of file keys", "Некорректный список вложений.");
        }
        const std::string key = files::FileStore::key_from_reference(item.get_ref<const std::string&>());
        if (key.empty() || !services_.files.find(company_id_, key)) {
            throw http::ApiError(400, "tickets/unknown_file", "Вложение не найдено. Загрузите его снова.",
                                 {{"field", field}, {"error", "file not found among the company's files"}});
        }
        // Compared after conversion to keys, so a key and the address of the same file count once,
        // at the place of the first.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

std::optional<std::optional<std::string>> instant_field(const json& body, const char* field) {
    const auto it = body.find(field);
    if (it == body.end()) return std::nullopt;
    // The inner type is spelled out on purpose: a bare std::nullopt would mean "not sent" and the
    // field would not be cleared.
    if (it->is_null()) return std::optional<std::string>();
    if (it->is_string() && trim(it->get_ref<const std::string&>()).empty()) return std::optional<std::string>();
    // A value that is not a string yields no instant and fails below like an unreadable one.
    const auto millis = it->is_string() ? parse_iso_instant(trim(it->get_ref<const std::string&>())) : std::nullopt;
    if (!millis) {
        throw objects::invalid(field, "field must be an ISO instant", "Некорректные дата и время.");
    }
    // Written anew in the stored form, so that comparing it with the ticket's value compares the
    // instants, not their spelling.
    return std::optional<std::string>(iso_instant(*millis));
}

std::optional<std::string> plain_text(const json& body, const char* field, std::size_t max) {
    const auto it = body.find(field);
    if (it == body.end()) return std::nullopt;
    if (it->is_null()) return std::string();
    if (!it->is_string()) {
        throw objects::invalid(field, "field must be text", std::string("Поле «") + field + "» должно быть строкой.");
    }
    const std::string& text = it->get_ref<const std::string&>();
    // Length is measured before trimming: with a limit of 5000, 5000 letters and a trailing space
    // are refused.
    if (!is_clean_utf8(text) || utf8_length(text) > max) {
        throw objects::invalid(field, "text is too long or malformed",
                               std::string("Поле «") + field + "» слишком длинное или содержит недопустимые символы.");
    }
    return std::string(trim(text));
}

}  // namespace velmo::tickets
