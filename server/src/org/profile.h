#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "store/database.h"

namespace velmo::org {

// The company's details as the cabinet reads them: the text fields (null when empty), the image flags
// and `signatories` with `operation` and `maintenance`.
nlohmann::json profile_view(store::Database& db, const std::string& company_id);

// Applies a partial change: a field left out stays, null or "" clears it. Validates everything first
// (a 400 names the field), then writes in one transaction. Returns the saved profile.
nlohmann::json patch_profile(store::Database& db, const std::string& company_id, const nlohmann::json& body);

// How many of the fields the set-up asks for are filled, and whether all of them are.
struct ProfileCompleteness {
    int filled = 0;
    int asked = 0;
};
ProfileCompleteness profile_completeness(store::Database& db, const std::string& company_id);

}  // namespace velmo::org
