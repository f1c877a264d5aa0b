#pragma once

#include "app/services.h"
#include "http/router.h"

namespace velmo::signin {

// GET /users/me/sessions: the person's open sign-ins in every company they still work in, each with
// `id`, `device`, `current`, `company`, `company_name`, `created_at`, `last_used_at`.
void add_session_list_routes(http::Router& router, Services& services);

}  // namespace velmo::signin
