/*
 * Supplies the SQL that builds the accounts schema as a list of numbered steps. Step 1 creates the
 * tables and step 2 alters one of them, so the order matters. At the centre is memberships, which
 * ties a user to a company. Roles hang on the membership, rights hang on the role, and sessions
 * record both the user and the company, with refresh tokens below them.
 */
#include "accounts/area.h"

namespace velmo::accounts {

// Versions 1–99. Times are ISO-8601 UTC instants of fixed width ("…T…:…:….mmmZ"), so they compare as
// text. Version 1 predates the per-area blocks and also holds the idempotency keys and the files table.
std::vector<store::Migration> migrations() {
    return {
        {1, R"sql(
CREATE TABLE companies (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'suspended')),
  created_at TEXT NOT NULL
);

CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL,
  phone TEXT,
  avatar_url TEXT,
  password_hash TEXT,
  password_change_required INTEGER NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE roles (
  company_id TEXT NOT NULL REFERENCES companies(id),
  slug TEXT NOT NULL,
  name TEXT NOT NULL,
  is_system INTEGER NOT NULL DEFAULT 0,
  is_performer INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (company_id, slug)
);

CREATE TABLE role_rights (
  company_id TEXT NOT NULL,
  role_slug TEXT NOT NULL,
  right_key TEXT NOT NULL,
  PRIMARY KEY (company_id, role_slug, right_key),
  FOREIGN KEY (company_id, role_slug) REFERENCES roles(company_id, slug) ON DELETE CASCADE
);

CREATE TABLE memberships (
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'deactivated')),
  caps_version INTEGER NOT NULL DEFAULT 1,
  pdn_accepted_version TEXT,
  pdn_accepted_at TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, user_id)
);
CREATE INDEX memberships_by_user ON memberships(user_id);

CREATE TABLE membership_roles (
  company_id TEXT NOT NULL,
  user_id INTEGER NOT NULL,
  role_slug TEXT NOT NULL,
  PRIMARY KEY (company_id, user_id, role_slug),
  FOREIGN KEY (company_id, user_id) REFERENCES memberships(company_id, user_id) ON DELETE CASCADE,
  FOREIGN KEY (company_id, role_slug) REFERENCES roles(company_id, slug) ON DELETE CASCADE
);

CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  company_id TEXT NOT NULL REFERENCES companies(id),
  device TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  last_used_at TEXT NOT NULL,
  revoked_at TEXT
);
CREATE INDEX sessions_by_user ON sessions(user_id, company_id);

-- Refresh tokens are kept only as SHA-256 hashes; a used one stays (used_at set) so a replay is recognised.
CREATE TABLE refresh_tokens (
  hash TEXT PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
CREATE INDEX refresh_tokens_by_session ON refresh_tokens(session_id);

CREATE TABLE idempotency_keys (
  company_id TEXT NOT NULL,
  user_id INTEGER NOT NULL,
  key TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  status INTEGER NOT NULL,
  content_type TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, user_id, key)
);

CREATE TABLE files (
  key TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  context TEXT NOT NULL,
  name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX files_by_company ON files(company_id);
)sql"},
        // Each company keeps its own calendar: "today", a day and a month are taken in its zone.
        {2, R"sql(
ALTER TABLE companies ADD COLUMN time_zone TEXT NOT NULL DEFAULT 'Europe/Moscow';
)sql"},
    };
}

}  // namespace velmo::accounts
