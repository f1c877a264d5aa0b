#include "registration/area.h"

namespace velmo::registration {

// Versions 800–849 (team uses 850–899).
std::vector<store::Migration> migrations() {
    return {
        // E-mailed codes belong to an address, not an account: people without one get codes too (to
        // register or join a team). A code spent by a sign-in that found no company may become a one-time
        // grant to create a company.
        {800, R"sql(
CREATE TABLE signin_email_codes_by_address (
  email TEXT PRIMARY KEY COLLATE NOCASE,
  code_hash TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  expires_at TEXT NOT NULL,
  company_grant INTEGER NOT NULL DEFAULT 0
);
INSERT INTO signin_email_codes_by_address (email, code_hash, attempts, expires_at)
  SELECT email, code_hash, attempts, expires_at FROM signin_email_codes;
DROP TABLE signin_email_codes;
ALTER TABLE signin_email_codes_by_address RENAME TO signin_email_codes;

-- Companies connected by their own people, with the INN they are known by (one company per INN).
CREATE TABLE registered_companies (
  company_id TEXT PRIMARY KEY REFERENCES companies(id),
  inn TEXT NOT NULL UNIQUE,
  head_full_name TEXT,
  requisites TEXT,
  created_by INTEGER REFERENCES users(id),
  created_from TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
)sql"},
    };
}

}  // namespace velmo::registration
