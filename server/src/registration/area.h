#pragma once

#include "app/area.h"

namespace velmo::registration {

// Registering accounts and new companies, setting a password from an e-mailed link, joining a team by its
// link.
app::Area area(const app::AreaContext& context);

std::vector<store::Migration> migrations();

}  // namespace velmo::registration
