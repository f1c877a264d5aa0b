#pragma once

#include <string>

#include "store/database.h"

namespace velmo::seed {

// The demo companies, once per data folder: "ООО «Лифт-Сервис Юг»" (id "demo") with one person per role,
// and "ООО «Подъем»" (id "podem") with its administrator. Everyone signs in with `password`.
// Returns false when the data folder already holds them.
bool seed_demo(store::Database& db, const std::string& password);

}  // namespace velmo::seed
