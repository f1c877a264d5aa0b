/*
 * Supplies the tables behind team links, personal invitations and join requests as a single
 * migration. Their rows refer to companies and users, which must exist before anything is
 * inserted.
 */
#include "team/area.h"

namespace velmo::team {

// Versions 850–899 (the block 800–899 is shared with registration, which uses 800–849).
std::vector<store::Migration> migrations() {
    // A version that has run is not run again, so a change to these tables needs a new entry, such
    // as 851, rather than an edit here. Other code leans on the keys: the primary key on
    // company_id lets TeamLinks::rotate replace a company's row in place, and the unique
    // token_hash means a token finds at most one invitation.
    return {
        {850, R"sql(
-- One link per company; the token is shown to the company's managers again, so it is kept as it is.
CREATE TABLE team_links (
  company_id TEXT PRIMARY KEY REFERENCES companies(id),
  token TEXT NOT NULL UNIQUE,
  role TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  updated_by INTEGER REFERENCES users(id),
  updated_at TEXT NOT NULL
);

-- A personal invitation: its link sets the invited person's password and makes them a member.
CREATE TABLE team_invitations (
  id INTEGER PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  roles TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  invited_by INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  accepted_at TEXT,
  revoked_at TEXT
);
CREATE INDEX team_invitations_by_company ON team_invitations(company_id, user_id);

CREATE TABLE join_requests (
  id INTEGER PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  account_id INTEGER REFERENCES users(id),
  full_name TEXT NOT NULL,
  email TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'rejected')),
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  decided_at TEXT,
  decided_by INTEGER REFERENCES users(id)
);
CREATE INDEX join_requests_by_company ON join_requests(company_id, status);
)sql"},
    };
}

}  // namespace velmo::team
