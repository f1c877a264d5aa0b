#pragma once

#include <string>

#include "outbox/outbox.h"
#include "store/database.h"

namespace velmo::signin {

// Demo people for every way of signing in: one in two companies, one with an authenticator application
// (its secret and recovery codes go to the outbox, as a real enrolment shows them once), one with an
// additional password, and one staff operator. Skipped when they exist.
void seed_demo(store::Database& db, const std::string& password, const std::string& key,
               outbox::Outbox& outbox);

}  // namespace velmo::signin
