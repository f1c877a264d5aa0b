#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/services.h"
#include "http/router.h"

namespace velmo::maintenance {

// POST /maintenance/schedule/complete turns a planned work into its record. The plan owns the route;
// the areas that keep the records (maintenance records, inspections) each complete their own kind.
using WorkCompleter =
    std::function<http::Response(Services& services, http::Call& call, const nlohmann::json& body)>;

// Registers the completer of `produces` ("maintenance" | "inspection"); the same kind again replaces it.
void add_work_completer(const std::string& produces, WorkCompleter completer);

void add_completion_route(http::Router& router, Services& services);

}  // namespace velmo::maintenance
