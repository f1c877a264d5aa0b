#pragma once

#include "app/area.h"

namespace velmo::team {

// How people come into a company: the team link, personal invitations and join requests.
app::Area area(const app::AreaContext& context);

std::vector<store::Migration> migrations();

}  // namespace velmo::team
