/*
 * Describes the schedule to the application as one area: its tables, its demo data and its routes.
 * The seed callback passes on just the database, and add_routes is handed over as a function to be
 * called later with the router and services. The tables keep times as text, which the range
 * queries compare directly.
 */
#include "shifts/area.h"

#include "shifts/routes.h"
#include "shifts/seed.h"

namespace velmo::shifts {

namespace {

// Versions 1300–1399.
std::vector<store::Migration> migrations() {
    // shift_id in shift_keys has no foreign key to shifts; that lets a key outlive its deleted
    // shift. Keys are unique per company, so two companies may use the same one.
    return {
        {1300, R"sql(
-- Name and role are copied from the person's record when the shift is written, so a person who has
-- left still reads right on their old shifts.
CREATE TABLE shifts (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL,
  employee_name TEXT NOT NULL,
  role TEXT NOT NULL,
  type TEXT NOT NULL,
  start_time TEXT NOT NULL,
  end_time TEXT NOT NULL,
  created_by INTEGER,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX shifts_by_start ON shifts (company_id, start_time);
CREATE INDEX shifts_by_person ON shifts (company_id, user_id, start_time);

-- One colour per employee, shown on all their shifts.
CREATE TABLE shift_colors (
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL,
  color_index INTEGER NOT NULL CHECK (color_index BETWEEN 0 AND 11),
  updated_at TEXT NOT NULL,
  PRIMARY KEY (company_id, user_id)
);

-- The key of each batch entry and what it carried; kept after the shift is deleted so that a late
-- resend does not bring it back.
CREATE TABLE shift_keys (
  company_id TEXT NOT NULL REFERENCES companies(id),
  key TEXT NOT NULL,
  shift_id TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, key)
);
)sql"},
    };
}

}  // namespace

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "shifts",
        .migrations = migrations(),
        .seed = [](const app::SeedContext& seed) { seed_demo(seed.db); },
        .routes = add_routes,
        .test_routes = {},
    };
}

}  // namespace velmo::shifts
