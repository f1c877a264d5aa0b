/*
 * Brings a database up to the newest schema this program knows. migrate() records each finished
 * version in schema_migrations, reads that table back on the next call, and runs whatever is not
 * recorded there, in ascending order. The migrations come from the built-in list and from the
 * areas the caller passes in; schema_version() takes the highest number over the two, which is the
 * limit above which a database is refused. Each migration commits together with its own record, so
 * an interrupted run picks up again at the one that failed.
 */
#include "store/migrations.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::store {

namespace {

// Times are ISO-8601 UTC instants of fixed width ("…T…:…:….mmmZ"), so they compare as text.
const std::vector<Migration>& core_migrations() {
    // Built once, on the first call. An entry that a database has recorded doesn't run there
    // again, so editing its SQL changes new databases only; a change to an existing table needs a
    // new entry with an unused number. Higher numbers may build on lower ones, as 200 adds a
    // column to files, which 1 creates. The two-column foreign keys of membership_roles tie a
    // person's role to a membership and a role of the same company, where foreign keys are
    // enforced.
    static const std::vector<Migration> migrations{
    Migration{1, R"sql(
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
    // Sign-in: e-mailed codes, continuations of a sign-in in progress, second factors, reset links,
    // phone and messenger approvals, throttles, and the staff operators of the back office.
    Migration{100, R"sql(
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
    // Uploads in parts (files area): sessions, their stored parts, and content hashes of files.
    Migration{200, R"sql(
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
    // Live updates: the update streams, one per person and company and one per chat box with its members.
    Migration{300, R"sql(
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
    return migrations;
}

}  // namespace

// The highest version, not the number of migrations: with no areas it is 300, and an area entry
// 450 would make it 450. The order of areas doesn't matter.
int schema_version(const std::vector<Migration>& areas) {
    int newest = 0;
    for (const Migration& m : core_migrations()) newest = std::max(newest, m.version);
    for (const Migration& m : areas) newest = std::max(newest, m.version);
    return newest;
}

// Needs the full set of areas, because a database that has recorded a higher number than the set
// contains is refused. Calling it again on an up-to-date database runs no migration. An exception
// from the database passes through to the caller and stops the run at that migration.
void migrate(Database& db, const std::vector<Migration>& areas) {
    // The table has to exist before the query below, on a brand-new database too; IF NOT EXISTS
    // lets later calls repeat the statement without effect.
    db.run_script(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT "
        "NULL)");
    // Areas own version ranges and land in any order, so a migration runs when it has not run yet,
    // not only when it is newer than the newest one applied.
    std::set<int> applied;
    // Read once, before any migration runs. The loop further down doesn't add to applied, so it
    // describes the database as it was found.
    for (const auto& row : db.query("SELECT version FROM schema_migrations")) {
        applied.insert(static_cast<int>(row.integer(0)));
    }
    // std::set is sorted, so its last element is the highest version; a new database counts as 0.
    const int current = applied.empty() ? 0 : *applied.rbegin();
    // Stops before any migration touches the data. If the database has recorded 400 and the newest
    // known version is 300, nothing here can tell what 400 changed, so it throws; equal numbers
    // pass.
    if (current > schema_version(areas)) {
        throw std::runtime_error("the data folder was written by a newer version (schema " +
                                 std::to_string(current) + ")");
    }
    std::vector<Migration> all = core_migrations();
    all.insert(all.end(), areas.begin(), areas.end());
    // Areas may be passed in any order, so the merged list is sorted for each entry to find the
    // tables of lower versions in place. Being stable, the sort puts built-in entries before area
    // entries of equal number. Numbers still have to be unique: on a fresh database the second of
    // two equal ones would break the primary key of schema_migrations and be rolled back.
    std::stable_sort(all.begin(), all.end(),
                     [](const Migration& a, const Migration& b) { return a.version < b.version; });
    for (const Migration& m : all) {
        // With 1, 100 and 300 recorded, 200 still runs here although 300 is already in place. A
        // migration can therefore meet a schema that has higher-numbered changes and must not rely
        // on their absence.
        if (applied.count(m.version) != 0) continue;
        // One transaction per migration: a failure undoes that migration's tables and its record
        // together and leaves the earlier ones committed. The SQL itself must not contain BEGIN or
        // COMMIT, which would clash with this transaction.
        auto tx = db.transaction();
        db.run_script(m.sql);
        // SQLite supplies the time here; %f writes seconds with three decimals, such as 05.123,
        // which keeps the fixed-width form of the other times.
        db.execute(
            "INSERT INTO schema_migrations (version, applied_at) VALUES (?, strftime('%Y-%m-%dT%H:%M:%fZ', "
            "'now'))",
            {std::int64_t{m.version}});
        // Without this call the destructor of tx would roll the migration back.
        tx.commit();
    }
}

}  // namespace velmo::store
