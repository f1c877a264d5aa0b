/*
 * Looks up and checks company requisites. inn_shaped tests the form of an INN, requisites_by_inn
 * searches a built-in table, and clean_requisites turns requisites typed by a person into the same
 * set of fields. Both JSON results use null for a detail that is absent, while an empty optional
 * means "not found" from the lookup and "malformed" from the cleaning.
 */
#include "registration/requisites.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "common/encoding.h"

namespace velmo::registration {

namespace {

// The rows below are filled by position, so a field added or moved here must be added or moved in
// each row as well.
struct Entry {
    const char* inn;
    const char* legal_name;
    const char* short_name;
    const char* kpp;
    const char* ogrn;
    const char* legal_address;  // "" when the register has none
    const char* director;
    const char* post;
    const char* status;
};

// Fictitious organisations: one active with an address, one active without, one liquidated, one sole trader.
constexpr std::array<Entry, 4> kRegister{{
    {"7714000017", "Общество с ограниченной ответственностью «Лифт-Контроль»", "ООО «Лифт-Контроль»",
     "771401001", "1157746000017", "125040, г. Москва, ул. Правды, д. 8, к. 2", "Гусев Олег Викторович",
     "Генеральный директор", "ACTIVE"},
    {"5408000020", "Общество с ограниченной ответственностью «Сибирские подъемники»",
     "ООО «Сибирские подъемники»", "540801001", "1165476000020", "", "Кравцова Анна Сергеевна", "Директор",
     "ACTIVE"},
    {"2310000035", "Общество с ограниченной ответственностью «Кубань-Лифт»", "ООО «Кубань-Лифт»", "231001001",
     "1122310000035", "350000, г. Краснодар, ул. Красная, д. 1", "Белов Игорь Петрович",
     "Генеральный директор", "LIQUIDATED"},
    {"771400001234", "Индивидуальный предприниматель Сорокин Павел Андреевич", "ИП Сорокин П. А.", "",
     "318774600001234", "", "Сорокин Павел Андреевич", "", "ACTIVE"},
}};

// Compares with '0' to '9' directly, so the result does not depend on the locale. Empty text is
// not digits.
bool all_digits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Checks length and digits only; whether the INN belongs to a known company is a separate question
// for requisites_by_inn.
bool inn_shaped(const std::string& inn) { return (inn.size() == 10 || inn.size() == 12) && all_digits(inn); }

// Matches the exact text, so callers trim the INN first.
std::optional<nlohmann::json> requisites_by_inn(const std::string& inn) {
    for (const auto& e : kRegister) {
        if (inn != e.inn) continue;
        // Turns an empty table cell into JSON null, so clients need not tell "" from a missing
        // detail.
        const auto optional = [](const char* text) -> nlohmann::json {
            return *text ? nlohmann::json(text) : nlohmann::json(nullptr);
        };
        return nlohmann::json{{"inn", e.inn},
                              {"legal_name", e.legal_name},
                              {"short_name", e.short_name},
                              {"kpp", optional(e.kpp)},
                              {"ogrn", e.ogrn},
                              {"legal_address", optional(e.legal_address)},
                              {"director_full_name", e.director},
                              {"director_post", optional(e.post)},
                              {"status", e.status}};
    }
    return std::nullopt;
}

// Builds a new object rather than editing the given one, so fields outside the list below are
// dropped.
std::optional<nlohmann::json> clean_requisites(const nlohmann::json& given) {
    if (!given.is_object()) return std::nullopt;
    nlohmann::json out = nlohmann::json::object();
    // Has three outcomes: no value for a malformed field, JSON null for one that is absent or
    // blank, and otherwise the trimmed text.
    const auto text = [&](const char* field, std::size_t max) -> std::optional<nlohmann::json> {
        const auto it = given.find(field);
        if (it == given.end() || it->is_null()) return nlohmann::json(nullptr);
        if (!it->is_string()) return std::nullopt;
        const std::string value(trim(it->get<std::string>()));
        if (!is_clean_utf8(value) || utf8_length(value) > max) return std::nullopt;
        return value.empty() ? nlohmann::json(nullptr) : nlohmann::json(value);
    };
    // Limits are in characters. With {"kpp": " 771401001 "} the result holds "771401001" for kpp
    // and null for the other eight fields.
    for (const auto& [field, max] :
         {std::pair{"inn", 12}, std::pair{"legal_name", 500}, std::pair{"short_name", 300},
          std::pair{"kpp", 9}, std::pair{"ogrn", 15}, std::pair{"legal_address", 500},
          std::pair{"director_full_name", 200}, std::pair{"director_post", 200}, std::pair{"status", 40}}) {
        const auto value = text(field, static_cast<std::size_t>(max));
        if (!value) return std::nullopt;
        out[field] = *value;
    }
    // An absent number is accepted. It relies on the loop above having put every listed field into
    // the result as text or null.
    const auto digits_of = [&](const char* field, std::initializer_list<std::size_t> sizes) {
        if (out[field].is_null()) return true;
        const std::string value = out[field];
        return all_digits(value) && std::find(sizes.begin(), sizes.end(), value.size()) != sizes.end();
    };
    // A kpp of 8 digits is refused, as is an ogrn of 14: organisations have 13 digits there and
    // sole traders 15. The INN is not checked for shape here; create-company compares it with one
    // that was.
    if (!digits_of("kpp", {9}) || !digits_of("ogrn", {13, 15})) return std::nullopt;
    return out;
}

}  // namespace velmo::registration
