#pragma once

#include "files/file_store.h"
#include "store/database.h"

namespace velmo::maintenance_records {

// The demo company's records: last months done (one visit left open), this month partly worked,
// a voided row, one carried over from paper.
void seed_demo(store::Database& db, files::FileStore& files);

}  // namespace velmo::maintenance_records
