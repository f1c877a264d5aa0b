#pragma once

namespace velmo::maintenance {

// The set-up steps this area knows the answer to: "cycles" and "plan".
void add_onboarding_checks();

}  // namespace velmo::maintenance
