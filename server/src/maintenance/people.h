#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::maintenance {

struct Person {
    std::int64_t id = 0;
    std::string name;
};

// Active members of the company holding a role marked as a performer's, sorted by name.
std::vector<Person> performers(store::Database& db, const std::string& company_id);
bool is_performer(store::Database& db, const std::string& company_id, std::int64_t user_id);

// Names of users by id (members or former members), for labels.
std::map<std::int64_t, std::string> user_names(store::Database& db, const std::string& company_id);

// A user id from JSON (a number or a numeric string); nothing for anything else.
std::optional<std::int64_t> user_id_value(const std::string& text);

}  // namespace velmo::maintenance
