#pragma once

#include "app/area.h"

namespace velmo::signin {

// Every way of signing in, the staff operators, and their demo people.
app::Area area(const app::AreaContext& context);

std::vector<store::Migration> migrations();

}  // namespace velmo::signin
