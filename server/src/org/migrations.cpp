/*
 * Creates the tables of the area in one migration and fills in the two legal documents, each with
 * a first edition. The other code relies on details fixed here: signatories have one row per
 * company and role, company acceptances one per company, document and version, and a profile row
 * needs just company_id and updated_at, so it can be inserted before any detail is known.
 */
#include "org/migrations.h"

namespace velmo::org {

// Versions 900–999.
std::vector<store::Migration> migrations() {
    // The documents are inserted before the editions because the editions reference them. Both
    // first editions have a null effective_from, so they are in force from their published_at. The
    // role names in the CHECK have to match those profile.cpp writes, or saving a signatory fails.
    return {
        {900, R"sql(
CREATE TABLE org_profiles (
  company_id TEXT PRIMARY KEY REFERENCES companies(id),
  legal_name TEXT,
  director_full_name TEXT,
  inn TEXT,
  kpp TEXT,
  ogrn TEXT,
  city TEXT,
  phone TEXT,
  email TEXT,
  legal_address TEXT,
  actual_address TEXT,
  responsible_person_name TEXT,
  updated_at TEXT NOT NULL
);

-- The two persons whose names the journals print: for operation and for maintenance and repair.
CREATE TABLE org_signatories (
  company_id TEXT NOT NULL REFERENCES companies(id),
  role TEXT NOT NULL CHECK (role IN ('operation', 'maintenance')),
  user_id INTEGER REFERENCES users(id),
  full_name TEXT,
  position TEXT,
  act_number TEXT,
  act_date TEXT,
  PRIMARY KEY (company_id, role)
);

-- Legal documents: the service offer is accepted per company, the personal-data policy per person
-- (its acceptance is the membership's pdn_accepted_version).
CREATE TABLE legal_documents (
  doc_type TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  url TEXT NOT NULL,
  scope TEXT NOT NULL CHECK (scope IN ('company', 'person')),
  position INTEGER NOT NULL
);

-- An edition is in force from effective_from (from its publication when that is null).
CREATE TABLE legal_editions (
  doc_type TEXT NOT NULL REFERENCES legal_documents(doc_type),
  version TEXT NOT NULL,
  url TEXT,
  effective_from TEXT,
  published_at TEXT NOT NULL,
  PRIMARY KEY (doc_type, version)
);

CREATE TABLE company_acceptances (
  company_id TEXT NOT NULL REFERENCES companies(id),
  doc_type TEXT NOT NULL REFERENCES legal_documents(doc_type),
  version TEXT NOT NULL,
  accepted_by INTEGER NOT NULL REFERENCES users(id),
  accepted_at TEXT NOT NULL,
  PRIMARY KEY (company_id, doc_type, version)
);

INSERT INTO legal_documents (doc_type, title, url, scope, position) VALUES
  ('offer', 'Договор-оферта', '/legal/offer/', 'company', 1),
  ('pdn_policy', 'Политика обработки персональных данных', '/legal/privacy/', 'person', 2);
INSERT INTO legal_editions (doc_type, version, url, effective_from, published_at) VALUES
  ('offer', '2025-01-15', NULL, NULL, '2025-01-15T00:00:00.000Z'),
  ('pdn_policy', '2024-09-01', NULL, NULL, '2024-09-01T00:00:00.000Z');
)sql"},
    };
}

}  // namespace velmo::org
