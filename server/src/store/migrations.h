#pragma once

#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::store {

// One schema step. Each area owns a block of versions (accounts 1–99, sign-in 100–199, files 200–299,
// updates 300–399, …), so versions are unique across the whole program.
struct Migration {
    int version;
    std::string sql;
};

// Brings the schema up to date: every migration not applied yet runs once, in ascending version order,
// each in its own transaction. Throws before touching anything when two migrations share a version or
// the data folder holds a version this program does not know (written by a newer one).
void migrate(Database& db, std::vector<Migration> migrations);

}  // namespace velmo::store
