#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "store/database.h"

namespace velmo::notifications {

// A person's notification switches in one company, all on until switched off.
nlohmann::json preferences_view(store::Database& db, const std::string& company_id, std::int64_t user_id);

// Saves the keys of `body` (booleans) and answers the whole view; an unknown key or another type is a 400
// naming it, with nothing saved.
nlohmann::json save_preferences(store::Database& db, const std::string& company_id, std::int64_t user_id,
                                const nlohmann::json& body);

// Whether the switch named by its API key is on.
bool preference_on(store::Database& db, const std::string& company_id, std::int64_t user_id,
                   const std::string& key);

// The switch that decides a notification kind; empty for kinds always delivered.
std::string preference_of_kind(const std::string& kind);

}  // namespace velmo::notifications
