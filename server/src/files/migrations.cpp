#include "files/area.h"

namespace velmo::files {

// Versions 200–299.
std::vector<store::Migration> migrations() {
    return {
        // Uploads in parts: sessions, their stored parts, and content hashes of files.
        {200, R"sql(
ALTER TABLE files ADD COLUMN sha256 TEXT;
CREATE INDEX files_by_hash ON files(company_id, sha256);

CREATE TABLE upload_sessions (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  context TEXT NOT NULL,
  name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  chunk_size INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'uploading' CHECK (status IN ('uploading', 'assembling', 'completed', 'expired')),
  file_key TEXT,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL
);
CREATE INDEX upload_sessions_by_expiry ON upload_sessions(expires_at);

CREATE TABLE upload_parts (
  session_id TEXT NOT NULL REFERENCES upload_sessions(id) ON DELETE CASCADE,
  part_number INTEGER NOT NULL,
  size INTEGER NOT NULL,
  PRIMARY KEY (session_id, part_number)
);
)sql"},
        // Parts are written in place into one file per session and synced once, at completion. Each
        // part's hash lets a restart find the parts that did not reach the disk: the parts held when
        // the server starts are `checked` against the file before they count.
        {201, R"sql(
ALTER TABLE upload_parts ADD COLUMN sha256 TEXT;
ALTER TABLE upload_parts ADD COLUMN checked INTEGER NOT NULL DEFAULT 1;
)sql"},
    };
}

}  // namespace velmo::files
