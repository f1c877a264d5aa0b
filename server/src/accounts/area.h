#pragma once

#include "app/area.h"

namespace velmo::accounts {

// Companies, people, memberships, roles and sessions; the demo companies "demo" and "podem".
app::Area area(const app::AreaContext& context);

std::vector<store::Migration> migrations();

// "ООО «Лифт-Сервис Юг»" (id "demo") with one person per role, and "ООО «Подъем»" (id "podem") with its
// administrator, both in "Europe/Moscow". Everyone signs in with the demo password.
void seed_demo(const app::SeedContext& context);

}  // namespace velmo::accounts
