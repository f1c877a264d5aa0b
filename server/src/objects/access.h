#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "app/services.h"
#include "http/router.h"

namespace velmo::objects {

// A 403 unless the caller holds at least one of `rights`.
void require_any(Services& services, const http::Caller& caller, std::initializer_list<const char*> rights);

// "resource_changed" to the company's live connections: `resource` with the ids in `fields`.
void announce(Services& services, const std::string& company_id, const char* resource, nlohmann::json fields);

}  // namespace velmo::objects
