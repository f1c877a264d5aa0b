#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "store/database.h"

namespace velmo::objects {

// The resident page of a lift or an object ("lift" or "object"): {enabled, token}; the token is null
// until the page is first switched on.
nlohmann::json portal_view(store::Database& db, const std::string& company_id, const std::string& kind,
                           const std::string& target_id);

// Switches the page on or off. The first switch-on makes the token: 144 random bits, so a page can't be
// found by guessing. Later switches keep it, so printed codes stay valid.
nlohmann::json set_portal(store::Database& db, const std::string& company_id, const std::string& kind,
                          const std::string& target_id, bool enabled);

}  // namespace velmo::objects
