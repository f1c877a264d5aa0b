#pragma once

#include <string>

namespace velmo::signin {

struct SigninConfig {
    // Stand-ins for Yandex ID and the MAX messenger, which this machine cannot reach (tests only).
    bool test_providers = false;
    // Registration of accounts and of new companies is offered (GET /auth/methods reports it).
    bool email_registration = false;
    bool company_creation = false;
    // Origin of the web client that e-mailed links point to; set before the first request is served.
    std::string link_origin;
    // Private key of this area: seals second-factor secrets at rest and keys the hashes of e-mailed codes.
    std::string key;
};

}  // namespace velmo::signin
