#include "tickets/migrations.h"

namespace velmo::tickets {

std::vector<store::Migration> migrations() {
    return {
        // Every change of a company's tickets takes the next `last_seq` of its stream in the writing
        // transaction; the sync cursor is that number with the stream's random name, so a cursor of a
        // reset data folder is recognised. Deleted and rejected tickets stay as rows (who and when): they
        // are ticket journal rows, and syncs report them as gone.
        store::Migration{700, R"sql(
CREATE TABLE ticket_streams (
  company_id TEXT PRIMARY KEY REFERENCES companies(id),
  stream TEXT NOT NULL,
  last_seq INTEGER NOT NULL DEFAULT 0,
  last_short_id INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE tickets (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  short_id TEXT NOT NULL,
  object_id TEXT,
  object_name TEXT,
  lift_id TEXT,
  lift_name TEXT,
  lift_number TEXT,
  entrance TEXT,
  description TEXT NOT NULL DEFAULT '',
  ticket_type TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('proposed', 'new', 'in_progress', 'waiting', 'completed', 'archived')),
  field_stage TEXT CHECK (field_stage IN ('accepted', 'enRoute', 'onSite')),
  event_time TEXT,
  resolution_time TEXT,
  evacuated_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  accepted_at TEXT,
  en_route_at TEXT,
  arrived_at TEXT,
  en_route_eta_at TEXT,
  creator_id INTEGER,
  creator_name TEXT,
  source TEXT NOT NULL DEFAULT 'manual',
  source_recording_id TEXT,
  assigned_mechanic_id INTEGER,
  assigned_mechanic_name TEXT,
  completion_report TEXT,
  completion_report_media TEXT NOT NULL DEFAULT '[]',
  photos TEXT NOT NULL DEFAULT '[]',
  chat_id TEXT,
  change_seq INTEGER NOT NULL,
  deleted_at TEXT,
  deleted_by INTEGER,
  rejected_at TEXT,
  rejected_by INTEGER
);
CREATE UNIQUE INDEX tickets_short_id ON tickets(company_id, short_id);
CREATE INDEX tickets_by_change ON tickets(company_id, change_seq);
CREATE INDEX tickets_by_created ON tickets(company_id, created_at, id);
CREATE INDEX tickets_by_lift ON tickets(company_id, lift_id);

CREATE TABLE ticket_events (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  ticket_id TEXT NOT NULL REFERENCES tickets(id),
  type TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  at TEXT NOT NULL,
  actor_id INTEGER,
  actor_name TEXT
);
CREATE INDEX ticket_events_by_ticket ON ticket_events(ticket_id, at);

-- One row per change: what the ticket was just before it, so a sync can tell who could see it then.
CREATE TABLE ticket_changes (
  company_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  ticket_id TEXT NOT NULL,
  listed_before INTEGER NOT NULL,
  assignee_before INTEGER,
  PRIMARY KEY (company_id, seq)
) WITHOUT ROWID;
CREATE INDEX ticket_changes_by_ticket ON ticket_changes(ticket_id, seq);
)sql"},
        // Every read of the lists first looks for completed tickets due for the archive: without this
        // index that look scanned all of the company's tickets on each request.
        store::Migration{701, R"sql(
CREATE INDEX tickets_by_status ON tickets(company_id, status, updated_at);
)sql"},
    };
}

}  // namespace velmo::tickets
