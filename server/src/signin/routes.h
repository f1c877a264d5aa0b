#pragma once

#include "app/services.h"
#include "http/router.h"
#include "signin/config.h"

namespace velmo::signin {

// The sign-in family under /auth/: methods, password (company members and staff operators), e-mailed
// codes, the second factor and the additional password, the company choice, the reset link, the phone
// QR code, and the outside providers (answered only with --test-providers).
void add_signin_routes(http::Router& router, Services& services, const SigninConfig& config);

// With --test-control: approving or refusing a pending phone (or MAX) sign-in, as the other side would.
void add_signin_test_routes(http::Router& router, Services& services);

}  // namespace velmo::signin
