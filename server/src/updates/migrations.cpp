/*
 * Creates the tables behind the update streams. A box keeps its latest pts in its own row, while a
 * person's latest pts has to be derived from the rows of user_updates.
 */
#include "updates/area.h"

namespace velmo::updates {

// Versions 300–399.
std::vector<store::Migration> migrations() {
    // Both update tables are keyed by stream and then pts, so a read above a given pts is one
    // ordered range. Deleting a box cascades to its members but not to chat_box_updates, which has
    // no foreign key.
    return {
        // The update streams, one per person and company and one per chat box with its members.
        {300, R"sql(
CREATE TABLE user_updates (
  company_id TEXT NOT NULL,
  user_id INTEGER NOT NULL,
  pts INTEGER NOT NULL,
  pts_count INTEGER NOT NULL,
  kind TEXT NOT NULL,
  chat_id TEXT,
  message_id TEXT,
  payload TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, user_id, pts)
) WITHOUT ROWID;

CREATE TABLE chat_boxes (
  company_id TEXT NOT NULL REFERENCES companies(id),
  chat_id TEXT NOT NULL,
  pts INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (company_id, chat_id)
);

CREATE TABLE chat_box_members (
  company_id TEXT NOT NULL,
  chat_id TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  PRIMARY KEY (company_id, chat_id, user_id),
  FOREIGN KEY (company_id, chat_id) REFERENCES chat_boxes(company_id, chat_id) ON DELETE CASCADE
);
CREATE INDEX chat_box_members_by_user ON chat_box_members(company_id, user_id);

CREATE TABLE chat_box_updates (
  company_id TEXT NOT NULL,
  chat_id TEXT NOT NULL,
  pts INTEGER NOT NULL,
  pts_count INTEGER NOT NULL,
  kind TEXT NOT NULL,
  message_id TEXT,
  payload TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, chat_id, pts)
) WITHOUT ROWID;
)sql"},
    };
}

}  // namespace velmo::updates
