#include "maintenance/migrations.h"

namespace velmo::maintenance {

std::vector<store::Migration> migrations() {
    return {
        // A cycle change holds from `effective_from` ("YYYY-MM") on, so earlier months keep the rule they
        // had. `works` rows exist only where a month differs from the rules: a NULL date follows the cycle's
        // day rule, `mechanic_set` = 0 follows the object's pinned mechanic.
        store::Migration{500, R"sql(
CREATE TABLE maintenance_cycles (
  company_id TEXT NOT NULL REFERENCES companies(id),
  lift_id TEXT NOT NULL REFERENCES lifts(id) ON DELETE CASCADE,
  effective_from TEXT NOT NULL,
  anchor_date TEXT NOT NULL,
  source TEXT NOT NULL CHECK (source IN ('fleet', 'house', 'lift')),
  cycle_origin TEXT CHECK (cycle_origin IN ('contract', 'commissioning')),
  avoid_weekend INTEGER NOT NULL DEFAULT 1,
  created_by INTEGER,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, lift_id, effective_from)
);

CREATE TABLE maintenance_plan_settings (
  company_id TEXT PRIMARY KEY REFERENCES companies(id),
  lifts_per_day INTEGER NOT NULL DEFAULT 2,
  workdays TEXT NOT NULL DEFAULT '[1,2,3,4,5]',
  plan_day INTEGER NOT NULL DEFAULT 25,
  push_enabled INTEGER NOT NULL DEFAULT 1,
  configured INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);

CREATE TABLE maintenance_plan_months (
  company_id TEXT NOT NULL REFERENCES companies(id),
  period TEXT NOT NULL,
  laid_out_at TEXT NOT NULL,
  laid_out_by INTEGER,
  PRIMARY KEY (company_id, period)
);

CREATE TABLE maintenance_works (
  company_id TEXT NOT NULL REFERENCES companies(id),
  lift_id TEXT NOT NULL REFERENCES lifts(id) ON DELETE CASCADE,
  period TEXT NOT NULL,
  produces TEXT NOT NULL CHECK (produces IN ('maintenance', 'inspection')),
  date TEXT,
  mechanic_id INTEGER,
  mechanic_set INTEGER NOT NULL DEFAULT 0,
  shifted INTEGER NOT NULL DEFAULT 0,
  dropped INTEGER NOT NULL DEFAULT 0,
  drop_reason TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (company_id, period, lift_id, produces)
);
)sql"},
    };
}

}  // namespace velmo::maintenance
