#pragma once

#include "store/database.h"

namespace velmo::store {

// Brings the schema up to date: every migration newer than the stored version runs once, in order,
// each in its own transaction. Later areas append their migrations to the list in migrations.cpp.
void migrate(Database& db);

// The newest schema version this program knows.
int schema_version();

}  // namespace velmo::store
