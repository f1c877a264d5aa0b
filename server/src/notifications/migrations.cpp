/*
 * Supplies the schema for stored notifications, personal switches, push subscriptions and company
 * settings as one SQL migration. The queries in notify.cpp and preferences.cpp name these tables
 * and columns as plain text, so a renamed column breaks them only at run time.
 */
#include "notifications/migrations.h"

namespace velmo::notifications {

// Several rules live in the schema itself. The switch columns default to 1 because
// save_preferences inserts a row with no switch values and then updates just the keys it was
// given. The UNIQUE constraint allows a browser endpoint once per person and company. The index on
// session_id serves the deletion by session that area registers.
std::vector<store::Migration> migrations() {
    return {
        // Ids are UUIDs, so no id says anything about another company. A deleted notification keeps its
        // row for a while so that a repeated DELETE after a lost answer still succeeds.
        store::Migration{1400, R"sql(
CREATE TABLE notifications (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT,
  created_at TEXT NOT NULL,
  read_at TEXT,
  deleted_at TEXT
);
CREATE INDEX notifications_by_person ON notifications(company_id, user_id, created_at, id);

-- A missing row means every switch on.
CREATE TABLE notification_preferences (
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  ticket_new INTEGER NOT NULL DEFAULT 1,
  ticket_status INTEGER NOT NULL DEFAULT 1,
  chat INTEGER NOT NULL DEFAULT 1,
  reactions INTEGER NOT NULL DEFAULT 1,
  chat_preview_direct INTEGER NOT NULL DEFAULT 1,
  chat_preview_group INTEGER NOT NULL DEFAULT 1,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (company_id, user_id)
);

-- Each subscription belongs to the sign-in session that made it and goes with it.
CREATE TABLE web_push_subscriptions (
  id INTEGER PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  endpoint TEXT NOT NULL,
  p256dh TEXT NOT NULL,
  auth TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (company_id, user_id, endpoint)
);
CREATE INDEX web_push_by_session ON web_push_subscriptions(session_id);

CREATE TABLE company_settings (
  company_id TEXT NOT NULL REFERENCES companies(id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  updated_by INTEGER,
  PRIMARY KEY (company_id, key)
);
)sql"},
    };
}

}  // namespace velmo::notifications
