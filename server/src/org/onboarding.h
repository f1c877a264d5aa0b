#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "store/database.h"

namespace velmo::org {

// How far one set-up step is in a company: done, and how many things it counts.
struct StepProgress {
    bool done = false;
    std::int64_t count = 0;
};

// What checks a set-up step. The areas that own the data add their checks when they register (as the
// objects area does for objects, lifts and mechanics); a step that no area checks stays not done.
struct OnboardingCheck {
    std::string key;  // one of the step keys of onboarding_view
    std::function<StepProgress(store::Database&, const std::string& company_id)> progress;
};

// Adds (or replaces, for the same key) the check of a step.
void add_onboarding_check(OnboardingCheck check);

// The set-up progress of a company: `steps`, each with `key`, `title`, `required`, `done`, `count`.
nlohmann::json onboarding_view(store::Database& db, const std::string& company_id);

}  // namespace velmo::org
