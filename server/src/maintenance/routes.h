#pragma once

#include <cstdint>
#include <string>

#include "app/services.h"
#include "http/router.h"

namespace velmo::maintenance {

void add_routes(http::Router& router, Services& services);
void add_plan_routes(http::Router& router, Services& services);
void add_schedule_routes(http::Router& router, Services& services);
void add_assignment_routes(http::Router& router, Services& services);
// Only with --test-control: a large generated company for the benchmark.
void add_test_routes(http::Router& router, Services& services);

// Shared by the route files.
bool holds(Services& services, const http::Caller& caller, const char* right);
// Today in the company's zone, as days since 1970-01-01.
std::int64_t company_today(Services& services, const std::string& company_id);
// The month in the query's `period` ("YYYY-MM"); 400 when missing or malformed.
int period_param(const std::string& text);

}  // namespace velmo::maintenance
