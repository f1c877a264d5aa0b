/*
 * Defines the tables behind sign-in as two numbered schema steps. Tokens of continuations, resets,
 * approvals and staff sessions are kept as hashes under a primary key or unique constraint, so a
 * lookup hashes the presented token and matches one row at most. Step 101 alters signin_throttle,
 * which step 100 creates, so the two must run in that order.
 */
#include "signin/area.h"

namespace velmo::signin {

// Versions 100–199.
std::vector<store::Migration> migrations() {
    // CHECK lists fix the permitted stages, kinds, statuses and roles, so code that introduces a
    // new one needs a schema change first. Defaults carry the starting state: Approvals::start()
    // names no status and gets 'pending', and Continuations::create() names no attempts and gets
    // 0. The lockouts column needs its default as well, because SQLite will not add a NOT NULL
    // column without one.
    return {
        // E-mailed codes, continuations of a sign-in in progress, second factors, reset links, phone and
        // messenger approvals, throttles, and the staff operators of the back office.
        {100, R"sql(
CREATE TABLE signin_email_codes (
  email TEXT PRIMARY KEY COLLATE NOCASE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  code_hash TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  expires_at TEXT NOT NULL
);

CREATE TABLE signin_throttle (
  key TEXT PRIMARY KEY,
  count INTEGER NOT NULL,
  window_start TEXT NOT NULL,
  blocked_until TEXT
);

CREATE TABLE signin_continuations (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER REFERENCES users(id),
  staff_id INTEGER,
  stage TEXT NOT NULL CHECK (stage IN ('totp', '2fa_password', 'company')),
  level INTEGER NOT NULL,
  company_id TEXT,
  attempts INTEGER NOT NULL DEFAULT 0,
  expires_at TEXT NOT NULL
);

CREATE TABLE signin_totp (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  secret TEXT NOT NULL,
  last_step INTEGER NOT NULL DEFAULT 0,
  enabled_at TEXT NOT NULL
);

CREATE TABLE signin_recovery_codes (
  user_id INTEGER NOT NULL REFERENCES users(id),
  code_hash TEXT NOT NULL,
  used_at TEXT,
  PRIMARY KEY (user_id, code_hash)
);

CREATE TABLE signin_cloud_passwords (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  password_hash TEXT NOT NULL,
  hint TEXT NOT NULL DEFAULT ''
);

CREATE TABLE signin_password_resets (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  expires_at TEXT NOT NULL,
  used_at TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE signin_approvals (
  token_hash TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('device', 'max')),
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'rejected')),
  user_id INTEGER REFERENCES users(id),
  company_id TEXT,
  expires_at TEXT NOT NULL
);

CREATE TABLE staff_operators (
  id INTEGER PRIMARY KEY,
  login TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('superadmin', 'support')),
  password_hash TEXT NOT NULL,
  disabled INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);

CREATE TABLE staff_sessions (
  id INTEGER PRIMARY KEY,
  staff_id INTEGER NOT NULL REFERENCES staff_operators(id),
  token_hash TEXT NOT NULL UNIQUE,
  refresh_hash TEXT NOT NULL UNIQUE,
  expires_at TEXT NOT NULL,
  refresh_expires_at TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql"},
        // Lockouts of a throttled key grow with each one.
        store::Migration{101, R"sql(
ALTER TABLE signin_throttle ADD COLUMN lockouts INTEGER NOT NULL DEFAULT 0;
)sql"},
    };
}

}  // namespace velmo::signin
