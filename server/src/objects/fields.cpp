/*
 * Reads single fields of a JSON request body and throws a 400 naming the field when a value does
 * not fit. The readers take a missing field and null alike as "not given", except id_list, which
 * insists on a list. lift_changes combines them into column and value pairs for the keys the body
 * has, so a field left out stays distinct from one sent as null.
 */
#include "objects/fields.h"

#include "common/encoding.h"
#include "files/file_store.h"

namespace velmo::objects {

using nlohmann::json;

http::ApiError invalid(const char* field, const char* reason, std::string message) {
    return {400, "request/invalid_field", std::move(message), {{"field", field}, {"error", reason}}};
}

std::optional<std::string> text_field(const json& body, const char* field, std::size_t max) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        throw invalid(field, "field must be text", std::string("Поле «") + field + "» должно быть строкой.");
    }
    // Trimmed before the length check, so surrounding spaces do not count towards the limit.
    const std::string text(trim(it->get_ref<const std::string&>()));
    if (text.empty()) return std::nullopt;
    // The encoding is checked first, because counting characters only makes sense in well-formed
    // UTF-8.
    if (!is_clean_utf8(text) || utf8_length(text) > max) {
        throw invalid(field, "text is too long or malformed",
                      std::string("Поле «") + field + "» слишком длинное или содержит недопустимые символы.");
    }
    return text;
}

std::int64_t number_field(const json& body, const char* field, std::int64_t min, std::int64_t max,
                          std::int64_t fallback, const std::string& message) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return fallback;
    // Tests the JSON type, not the value: 3.0 and "3" are refused although both look whole.
    if (!it->is_number_integer()) throw invalid(field, "field must be a whole number", message);
    const auto value = it->get<std::int64_t>();
    if (value < min || value > max) throw invalid(field, "number out of range", message);
    return value;
}

std::optional<std::string> choice_field(const json& body, const char* field, const std::vector<std::string>& allowed,
                                        const char* fallback, const std::string& message) {
    const auto it = body.find(field);
    const bool empty = it == body.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty());
    if (empty) {
        // The fallback must point to a string, since it is read here; "" is how a caller says
        // there is no default.
        if (*fallback == '\0') return std::nullopt;
        return std::string(fallback);
    }
    if (it->is_string()) {
        for (const auto& value : allowed) {
            if (*it == value) return value;
        }
    }
    // Reached by a string outside the list and by a value that is not a string at all.
    throw invalid(field, "unknown value", message);
}

// Turns an absent text into a null value, so a cleared field is not stored as an empty string.
store::Value nullable(const std::optional<std::string>& text) {
    return text ? store::Value(*text) : store::Value(nullptr);
}

std::vector<Change> lift_changes(const json& body) {
    static const std::string kNumbers =
        "Количество остановок и грузоподъемность должны быть целыми неотрицательными числами.";
    struct Text {
        const char* field;
        const char* column;
        std::size_t max;
    };
    // The column names are string literals, so the pointers kept in the returned changes stay
    // valid after this function ends.
    static constexpr Text kTexts[] = {{"location", "location", 200},
                                      {"entrance", "entrance", 20},
                                      {"modelName", "model_name", 200},
                                      {"factoryNumber", "factory_number", 64},
                                      {"registrationNumber", "registration_number", 64}};
    std::vector<Change> changes;
    for (const auto& text : kTexts) {
        // Presence decides, not the value: null or "" still adds a change that clears the column,
        // while a missing key adds none.
        if (body.contains(text.field)) changes.emplace_back(text.column, nullable(text_field(body, text.field, text.max)));
    }
    if (body.contains("kind")) {
        // With "" as fallback, an empty kind clears the column instead of choosing one.
        changes.emplace_back("kind", nullable(choice_field(body, "kind", {"passenger", "freight"}, "",
                                                           "Вид лифта: пассажирский или грузовой.")));
    }
    if (body.contains("stopsCount")) {
        // An explicit null is written as 0 here and for capacity, not as a null value.
        changes.emplace_back("stops_count", number_field(body, "stopsCount", 0, 500, 0, kNumbers));
    }
    if (body.contains("capacity")) {
        changes.emplace_back("capacity", number_field(body, "capacity", 0, 100000, 0, kNumbers));
    }
    return changes;
}

// Keeps the order and any repeats of the list. The first bad item throws, so the caller gets
// either all the keys or none; a missing field gives an empty list.
std::vector<std::string> own_file_keys(files::FileStore& files, const std::string& company_id, const json& body,
                                       const char* field, std::size_t max_count) {
    std::vector<std::string> keys;
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return keys;
    if (!it->is_array() || it->size() > max_count) {
        throw invalid(field, "field must be a list of file keys", "Некорректный список фото.");
    }
    for (const auto& item : *it) {
        if (!item.is_string()) throw invalid(field, "field must be a list of file keys", "Некорректный список фото.");
        const std::string key = files::FileStore::key_from_reference(item.get_ref<const std::string&>());
        if (key.empty() || !files.find(company_id, key)) {
            throw http::ApiError(400, "objects/unknown_file", "Фото не найдено. Загрузите его снова.",
                                 {{"field", field}, {"error", "file not found among the company's files"}});
        }
        keys.push_back(key);
    }
    return keys;
}

std::vector<std::string> id_list(const json& body, const char* field) {
    const auto it = body.find(field);
    // Unlike the photo list, a missing or null field is an error here, while an empty list passes.
    if (it == body.end() || !it->is_array()) {
        throw invalid(field, "field must be a list of ids", "Некорректный список.");
    }
    std::vector<std::string> ids;
    for (const auto& item : *it) {
        if (!item.is_string()) throw invalid(field, "field must be a list of ids", "Некорректный список.");
        // Only the type is checked; nothing here tells whether such an id exists or whose it is.
        ids.push_back(item.get<std::string>());
    }
    return ids;
}

}  // namespace velmo::objects
