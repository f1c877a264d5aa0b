#pragma once

#include "store/database.h"

namespace velmo::files {
class FileStore;
}

namespace velmo::tickets {

// The demo companies' tickets, relative to the clock: the last 60 days of "demo" in every kind and
// stage, three proposed ones, and two for "podem". Runs after the people and the register exist;
// the photos are stored as the company's files.
void seed_demo(store::Database& db, files::FileStore& files);

}  // namespace velmo::tickets
