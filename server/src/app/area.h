#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/services.h"
#include "http/router.h"
#include "store/database.h"
#include "store/migrations.h"

namespace velmo::outbox {
class Outbox;
}

namespace velmo::app {

// What an area may read while it is being put together, before anything is served.
struct AreaContext {
    const Options& options;
    std::filesystem::path data_dir;
    // The web client's origin for links in messages; filled in once the server listens, before the
    // routes are added and before the first request.
    const std::string& link_origin;
};

// What a demo seed step gets.
struct SeedContext {
    store::Database& db;
    const std::string& demo_password;
    outbox::Outbox& outbox;
};

// One feature area as the application sees it. Every part may be empty.
struct Area {
    std::string name;
    std::vector<store::Migration> migrations;
    // Demo data; runs once per data folder (with --seed demo), in the order of the area list.
    std::function<void(const SeedContext&)> seed;
    std::function<void(http::Router&, Services&)> routes;
    // Only with --test-control.
    std::function<void(http::Router&, Services&)> test_routes;
};

// Every area, in the order their seeds and routes run: app/areas.cpp.
std::vector<Area> areas(const AreaContext& context);

// The migrations of all the areas together, for store::migrate (which refuses shared versions).
std::vector<store::Migration> all_migrations(const std::vector<Area>& areas);

// Runs the seed steps not yet recorded in the data folder, in list order; returns the names of those run.
std::vector<std::string> run_seed_steps(const std::vector<Area>& areas, const SeedContext& context);

}  // namespace velmo::app
