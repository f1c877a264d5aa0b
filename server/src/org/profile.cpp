/*
 * Reads, validates and saves the company's details and its two responsible persons, and counts how
 * far the set-up fields are filled. A patch runs in two phases: text_change, check_value and
 * signatory_changes turn the body into lists of column and value, throwing a 400 at the first bad
 * field, and then one transaction writes them. Three states of a field survive the whole way:
 * absent, cleared and set. Column names are put into the SQL as text, so they have to come from
 * the constants here and not from the body; the values are bound.
 */
#include "org/profile.h"

#include <array>
#include <cctype>
#include <optional>
#include <regex>
#include <vector>

#include "common/clock.h"
#include "common/encoding.h"
#include "http/errors.h"

namespace velmo::org {

namespace {

using nlohmann::json;

struct TextField {
    const char* name;    // as the API names it
    const char* column;  // fixed column name of org_profiles
};

// The order matters: profile_view selects the columns in this order and reads them back by index.
// An entry added here is both shown and patchable, and needs a column in org_profiles.
constexpr std::array<TextField, 11> kFields{{
    {"legalName", "legal_name"},
    {"directorFullName", "director_full_name"},
    {"inn", "inn"},
    {"kpp", "kpp"},
    {"ogrn", "ogrn"},
    {"city", "city"},
    {"phone", "phone"},
    {"email", "email"},
    {"legalAddress", "legal_address"},
    {"actualAddress", "actual_address"},
    {"responsiblePersonName", "responsible_person_name"},
}};

// The fields the set-up wizard edits; the step is done when all of them are filled.
constexpr std::array<const char*, 6> kSetupFields{"legal_name", "inn",   "city",
                                                  "phone",      "email", "director_full_name"};

// These names serve as keys of `signatories` in the API and as stored roles, which the table's
// CHECK limits to the same two.
constexpr std::array<const char*, 2> kRoles{"operation", "maintenance"};

// Counted in bytes after trim: a Cyrillic letter takes two in UTF-8, so 250 of them reach the
// limit.
constexpr std::size_t kMaxText = 500;

// The message is for the person; the field path and the short reason go in the details. For a
// nested field the path looks like "signatories.operation.userId".
http::ApiError invalid(const std::string& field, const char* reason, std::string message) {
    return {400, "request/invalid_field", std::move(message), {{"field", field}, {"error", reason}}};
}

// Present in the body: nullopt inside means "clear".
std::optional<std::optional<std::string>> text_change(const json& body, const char* field,
                                                      const std::string& path) {
    const auto it = body.find(field);
    // An absent key gives an empty outer optional, so the caller leaves the column alone. A null,
    // or text that trim leaves empty, gives a present outer optional with nothing inside, and the
    // column becomes NULL.
    if (it == body.end()) return std::nullopt;
    if (it->is_null()) return std::optional<std::string>{};
    if (!it->is_string())
        throw invalid(path, "field must be text", "Поле «" + path + "» должно быть строкой.");
    // Copied into a string within the same expression, because the text returned by get lives only
    // until its end.
    const std::string value(trim(it->get<std::string>()));
    if (value.size() > kMaxText) throw invalid(path, "text is too long", "Слишком длинное значение.");
    if (value.empty()) return std::optional<std::string>{};
    return std::optional<std::string>{value};
}

bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        // The cast is needed because isdigit is undefined for negative values, which the bytes of
        // non-ASCII text are where char is signed.
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The text must consist of digits and have one of the listed lengths: with {10, 12}, ten digits
// pass and eleven fail.
bool digits(const std::string& text, std::initializer_list<std::size_t> lengths) {
    if (!all_digits(text)) return false;
    for (const auto length : lengths) {
        if (text.size() == length) return true;
    }
    return false;
}

// Expects the API name, not the column, and a value that is not empty. Fields without a branch
// here have no format beyond the length limit of text_change.
void check_value(const char* field, const std::string& value) {
    const std::string name(field);
    if (name == "inn" && !digits(value, {10, 12}))
        throw invalid(name, "inn must have 10 or 12 digits", "ИНН: 10 или 12 цифр.");
    if (name == "kpp" && !digits(value, {9})) throw invalid(name, "kpp must have 9 digits", "КПП: 9 цифр.");
    if (name == "ogrn" && !digits(value, {13, 15}))
        throw invalid(name, "ogrn must have 13 or 15 digits", "ОГРН: 13 или 15 цифр.");
    if (name == "email" && (value.find('@') == std::string::npos || value.find(' ') != std::string::npos))
        throw invalid(name, "email is malformed", "Проверьте адрес почты.");
}

store::Value stored(const std::optional<std::string>& value) {
    if (!value) return nullptr;
    return *value;
}

json text_or_null(const store::Row& row, std::size_t column) {
    if (row.is_null(column)) return nullptr;
    return row.text(column);
}

// Reads by index, so the row must select user_id, full_name, position, act_number and act_date in
// that order. Without a row the result has the same keys, so readers need no separate case for a
// role not yet filled in.
json signatory_view(const std::optional<store::Row>& row) {
    if (!row) {
        return {{"userId", ""},    {"fullName", ""},     {"position", ""},
                {"actNumber", ""}, {"actDate", nullptr}, {"hasFacsimile", false}};
    }
    return {{"userId", row->is_null(0) ? "" : std::to_string(row->integer(0))},
            {"fullName", row->text(1)},
            {"position", row->text(2)},
            {"actNumber", row->text(3)},
            {"actDate", text_or_null(*row, 4)},
            {"hasFacsimile", false}};
}

// One role's part of a patch. With `clear` set the row is deleted and `columns` is not used;
// otherwise the listed columns are updated and the rest keep their values.
struct SignatoryChange {
    const char* role;
    bool clear = false;
    std::vector<std::pair<const char*, store::Value>> columns;
};

// Reads the database but writes nothing, so a throw for the second role leaves the first unsaved
// too.
std::vector<SignatoryChange> signatory_changes(store::Database& db, const std::string& company_id,
                                               const json& body) {
    std::vector<SignatoryChange> changes;
    const auto it = body.find("signatories");
    if (it == body.end() || it->is_null()) return changes;
    if (!it->is_object())
        throw invalid("signatories", "signatories must be an object",
                      "Некорректные данные ответственных лиц.");
    for (const char* role : kRoles) {
        const auto entry = it->find(role);
        // A role left out is not touched, a null role is cleared as a whole, and an empty object
        // gives a change without columns, which still creates the row.
        if (entry == it->end()) continue;
        const std::string path = std::string("signatories.") + role;
        SignatoryChange change{role, false, {}};
        if (entry->is_null()) {
            change.clear = true;
            changes.push_back(std::move(change));
            continue;
        }
        if (!entry->is_object())
            throw invalid(path, "signatory must be an object", "Некорректные данные ответственного лица.");
        if (const auto user = text_change(*entry, "userId", path + ".userId")) {
            if (!*user) {
                change.columns.emplace_back("user_id", nullptr);
            } else {
                const auto& text = **user;
                // Eighteen digits fit a 64-bit integer, whose maximum has nineteen, so stoll below
                // cannot overflow.
                if (!all_digits(text) || text.size() > 18)
                    throw invalid(path + ".userId", "unknown user", "Сотрудник не найден.");
                const auto id = std::stoll(text);
                // The person must be an active member of this very company. An id from elsewhere
                // gets the same answer as one that does not exist.
                if (!db.query_one("SELECT 1 FROM memberships WHERE company_id = ? AND user_id = ? AND "
                                  "status = 'active'",
                                  {company_id, id}))
                    throw invalid(path + ".userId", "unknown user", "Сотрудник не найден.");
                change.columns.emplace_back("user_id", id);
            }
        }
        for (const auto& [field, column] : std::array<std::pair<const char*, const char*>, 3>{
                 {{"fullName", "full_name"}, {"position", "position"}, {"actNumber", "act_number"}}}) {
            if (const auto value = text_change(*entry, field, path + "." + field))
                change.columns.emplace_back(column, stored(*value));
        }
        if (const auto date = text_change(*entry, "actDate", path + ".actDate")) {
            // Static, so the pattern is compiled once. regex_match needs the whole text to fit, so
            // a date followed by a time is refused.
            static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
            if (*date && !std::regex_match(**date, day))
                throw invalid(path + ".actDate", "date must be YYYY-MM-DD", "Укажите дату приказа.");
            change.columns.emplace_back("act_date", stored(*date));
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// The updates in patch_profile would match no row for a company that has saved nothing yet. An
// existing row is left as it is.
void ensure_profile_row(store::Database& db, const std::string& company_id) {
    db.execute("INSERT OR IGNORE INTO org_profiles (company_id, updated_at) VALUES (?, ?)",
               {company_id, now_iso()});
}

}  // namespace

json profile_view(store::Database& db, const std::string& company_id) {
    std::string columns;
    for (const auto& field : kFields) {
        if (!columns.empty()) columns += ", ";
        columns += field.column;
    }
    // updated_at follows the listed fields, so its index equals kFields.size(), which the code
    // below relies on.
    const auto row = db.query_one("SELECT " + columns + ", updated_at FROM org_profiles WHERE company_id = ?",
                                  {company_id});
    json out = json::object();
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        // With no saved profile each field is null, so a new company gets the full set of keys.
        out[kFields[i].name] = row ? text_or_null(*row, i) : json(nullptr);
    }
    out["updatedAt"] = row ? text_or_null(*row, kFields.size()) : json(nullptr);
    out["hasLogo"] = false;
    out["hasSignature"] = false;
    out["hasStamp"] = false;
    json signatories = json::object();
    for (const char* role : kRoles) {
        signatories[role] = signatory_view(
            db.query_one("SELECT user_id, full_name, position, act_number, act_date FROM org_signatories "
                         "WHERE company_id = ? AND role = ?",
                         {company_id, std::string(role)}));
    }
    out["signatories"] = std::move(signatories);
    return out;
}

json patch_profile(store::Database& db, const std::string& company_id, const json& body) {
    std::vector<std::pair<const char*, store::Value>> changes;
    for (const auto& field : kFields) {
        const auto change = text_change(body, field.name, field.name);
        if (!change) continue;
        // A cleared field skips the format check; otherwise an empty value would fail as a
        // malformed number or address.
        if (*change) check_value(field.name, **change);
        changes.emplace_back(field.column, stored(*change));
    }
    // Has to stay before the transaction: once writing starts, the body has passed all checks.
    const auto signatories = signatory_changes(db, company_id, body);

    auto tx = db.transaction();
    ensure_profile_row(db, company_id);
    for (const auto& [column, value] : changes) {
        db.execute(std::string("UPDATE org_profiles SET ") + column + " = ? WHERE company_id = ?",
                   {value, company_id});
    }
    for (const auto& change : signatories) {
        const std::string role(change.role);
        if (change.clear) {
            db.execute("DELETE FROM org_signatories WHERE company_id = ? AND role = ?", {company_id, role});
            continue;
        }
        // Creates the row when the role is new, since the updates below change existing rows only.
        // When it exists, the columns not sent are kept.
        db.execute("INSERT OR IGNORE INTO org_signatories (company_id, role) VALUES (?, ?)",
                   {company_id, role});
        for (const auto& [column, value] : change.columns) {
            db.execute(std::string("UPDATE org_signatories SET ") + column +
                           " = ? WHERE company_id = ? AND role = ?",
                       {value, company_id, role});
        }
    }
    // Set separately because the insert above skips an existing row. It moves even when the body
    // changed nothing.
    db.execute("UPDATE org_profiles SET updated_at = ? WHERE company_id = ?", {now_iso(), company_id});
    tx.commit();
    return profile_view(db, company_id);
}

ProfileCompleteness profile_completeness(store::Database& db, const std::string& company_id) {
    // The total comes from the list, so adding a set-up field raises what companies are asked for,
    // and a finished step may become unfinished.
    ProfileCompleteness out{0, static_cast<int>(kSetupFields.size())};
    std::string columns;
    for (const char* column : kSetupFields) {
        if (!columns.empty()) columns += ", ";
        columns += column;
    }
    const auto row =
        db.query_one("SELECT " + columns + " FROM org_profiles WHERE company_id = ?", {company_id});
    // A company without a profile row has 0 of 6 filled.
    if (!row) return out;
    for (std::size_t i = 0; i < kSetupFields.size(); ++i) {
        if (!row->text(i).empty()) ++out.filled;
    }
    return out;
}

}  // namespace velmo::org
