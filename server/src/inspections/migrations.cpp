#include "inspections/migrations.h"

namespace velmo::inspections {

std::vector<store::Migration> migrations() {
    return {
        // Statutory rows: never deleted. The lift's name, number and address are copied in when the row is
        // written, so the journal prints what was true then. `journal_date` (the local day of the
        // inspection, else the planned date) orders and bounds journals. A planned row comes from the plan
        // (`scheduled` = 1): at most one live such row per lift and month.
        store::Migration{1000, R"sql(
CREATE TABLE inspections (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  short_number INTEGER NOT NULL,
  lift_id TEXT NOT NULL REFERENCES lifts(id),
  lift_name TEXT NOT NULL,
  registration_number TEXT,
  object_id TEXT NOT NULL,
  object_address TEXT,
  planned_date TEXT NOT NULL,
  period TEXT NOT NULL,
  journal_date TEXT NOT NULL,
  scheduled INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL CHECK (status IN ('planned', 'done', 'void')),
  result TEXT,
  has_defects INTEGER NOT NULL DEFAULT 0,
  photos TEXT NOT NULL DEFAULT '[]',
  inspected_at TEXT,
  inspector_id INTEGER,
  inspector_name TEXT,
  signed_at TEXT,
  signed_by_name TEXT,
  voided_at TEXT,
  voided_by_name TEXT,
  void_reason TEXT,
  exported_at TEXT,
  remedy_note TEXT,
  remedy_at TEXT,
  maintenance_id TEXT,
  transcribed_at TEXT,
  paper_number TEXT,
  idempotency_key TEXT,
  created_by INTEGER,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (company_id, short_number)
);
CREATE INDEX inspections_journal ON inspections(company_id, journal_date, planned_date, created_at, id);
CREATE INDEX inspections_period ON inspections(company_id, period, lift_id);
CREATE UNIQUE INDEX inspections_scheduled ON inspections(company_id, lift_id, period)
  WHERE scheduled = 1 AND status != 'void';
CREATE UNIQUE INDEX inspections_key ON inspections(company_id, idempotency_key)
  WHERE idempotency_key IS NOT NULL;
)sql"},
    };
}

}  // namespace velmo::inspections
