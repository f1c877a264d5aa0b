/*
 * Keeps a process-wide list of set-up checks and builds a company's progress from it. Areas
 * register checks by key; the view walks the fixed steps and runs the matching check for each, so
 * the list's order does not affect the output.
 */
#include "org/onboarding.h"

#include <array>
#include <mutex>
#include <vector>

namespace velmo::org {

namespace {

struct Step {
    const char* key;
    const char* title;
    bool required;
};

// The steps in the order the set-up walks them.
constexpr std::array<Step, 8> kSteps{{
    {"org_profile", "Реквизиты компании", true},
    {"objects", "Объекты", true},
    {"lifts", "Лифты", true},
    {"team", "Сотрудники", true},
    {"cycles", "Цикл ТО", true},
    {"mechanics", "Механики на объектах", true},
    {"plan", "План ТО", true},
    {"telephony", "Почта диспетчерской", false},
}};

std::mutex& checks_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<OnboardingCheck>& checks() {
    static std::vector<OnboardingCheck> list;
    return list;
}

}  // namespace

// Replacing by key keeps a single check per step, even when an area registers twice.
void add_onboarding_check(OnboardingCheck check) {
    std::lock_guard lock(checks_mutex());
    auto& list = checks();
    for (auto& existing : list) {
        if (existing.key == check.key) {
            existing = std::move(check);
            return;
        }
    }
    list.push_back(std::move(check));
}

nlohmann::json onboarding_view(store::Database& db, const std::string& company_id) {
    std::vector<OnboardingCheck> list;
    {
        // Copied under the lock, so the checks run their database queries without holding the
        // mutex.
        std::lock_guard lock(checks_mutex());
        list = checks();
    }
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : kSteps) {
        // A step with no check, or an empty function, keeps the default of not done and zero.
        StepProgress progress;
        for (const auto& check : list) {
            if (check.key == step.key && check.progress) progress = check.progress(db, company_id);
        }
        steps.push_back({{"key", step.key},
                         {"title", step.title},
                         {"required", step.required},
                         {"done", progress.done},
                         {"count", progress.count}});
    }
    return {{"steps", std::move(steps)}};
}

}  // namespace velmo::org
