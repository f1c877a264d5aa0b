/*
 * Declares the schema steps that create and later extend the records table.
 */
#pragma once

#include <vector>

#include "store/migrations.h"

namespace velmo::maintenance_records {

std::vector<store::Migration> migrations();

}  // namespace velmo::maintenance_records
