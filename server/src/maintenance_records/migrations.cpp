#include "maintenance_records/migrations.h"

namespace velmo::maintenance_records {

std::vector<store::Migration> migrations() {
    return {
        // Statutory rows: never deleted, voided instead. The lift's name and object are copied in when the
        // row is written, so the journal prints what was true then. `plan_slug` marks rows made for a plan
        // work: at most one live such row per lift and month.
        store::Migration{1100, R"sql(
CREATE TABLE maintenance_records (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  short_number INTEGER NOT NULL,
  lift_id TEXT NOT NULL REFERENCES lifts(id),
  lift_name TEXT NOT NULL,
  object_id TEXT NOT NULL,
  work_type TEXT NOT NULL,
  plan_slug TEXT,
  date TEXT NOT NULL,
  period TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('planned', 'completed', 'voided')),
  performer_id INTEGER,
  performer_name TEXT,
  description TEXT,
  report TEXT,
  report_media TEXT NOT NULL DEFAULT '[]',
  signed_at TEXT,
  paper_number TEXT,
  transcribed_at TEXT,
  voided_at TEXT,
  voided_by INTEGER,
  voided_by_name TEXT,
  void_reason TEXT,
  created_by INTEGER,
  creator_name TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (company_id, short_number)
);
CREATE INDEX maintenance_records_date ON maintenance_records(company_id, date, created_at, id);
CREATE INDEX maintenance_records_period ON maintenance_records(company_id, period, lift_id);
CREATE INDEX maintenance_records_lift ON maintenance_records(company_id, lift_id, date);
CREATE UNIQUE INDEX maintenance_records_plan ON maintenance_records(company_id, lift_id, period)
  WHERE plan_slug IS NOT NULL AND status != 'voided';

)sql"},
        // The journal's delete only marks a row: who and when (and why, when told). A deleted row no longer
        // holds its plan work, so a right row can be written for the same lift and month.
        store::Migration{1150, R"sql(
ALTER TABLE maintenance_records ADD COLUMN deleted_at TEXT;
ALTER TABLE maintenance_records ADD COLUMN deleted_by INTEGER;
ALTER TABLE maintenance_records ADD COLUMN deleted_by_name TEXT;
ALTER TABLE maintenance_records ADD COLUMN delete_reason TEXT;
DROP INDEX maintenance_records_plan;
CREATE UNIQUE INDEX maintenance_records_plan ON maintenance_records(company_id, lift_id, period)
  WHERE plan_slug IS NOT NULL AND status != 'voided' AND deleted_at IS NULL;
)sql"},
    };
}

}  // namespace velmo::maintenance_records
