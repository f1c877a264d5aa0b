#pragma once

#include "app/area.h"

namespace velmo::org {

// The company's own details (organisation profile with its responsible persons), the legal documents
// it works under with their editions and acceptances, and the set-up progress.
app::Area area(const app::AreaContext& context);

}  // namespace velmo::org
