#pragma once

#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::store {

// One step of the schema. Each area owns a range of versions (accounts 1, sign-in 100, files 200,
// live 300, objects 400, …).
struct Migration {
    int version;
    std::string sql;
};

// Brings the schema up to date: every migration of the core and of `areas` that has not run yet runs
// once, in version order, each in its own transaction.
void migrate(Database& db, const std::vector<Migration>& areas = {});

// The newest schema version this program knows.
int schema_version(const std::vector<Migration>& areas = {});

}  // namespace velmo::store
