/*
 * Supplies the register's schema as versioned SQL scripts: 400 creates the tables and indexes, 401
 * adds two rights to roles that already exist. Objects are the root; lifts and machine rooms refer
 * to them, key sets refer to rooms, and join tables tie rooms to lifts and objects to mechanics.
 * Tables carry company_id so that reads can filter by company, except machine_room_lifts, whose
 * company is known only through the room or the lift. Indexes that serve ordered lists end in
 * position, which defaults to 0, so equal positions are normal.
 */
#include "objects/migrations.h"

namespace velmo::objects {

// Only the links that join rows cascade on delete: machine_room_lifts and object_mechanics. With
// foreign keys enforced, deleting an object that still has lifts or rooms, or a room that still
// has key sets, is refused. public_portals.target_id has no foreign key, because it names a row of
// objects or of lifts depending on target_kind, so the schema does not remove a page along with
// its target.
std::vector<store::Migration> migrations() {
    // A NULL lift kind passes its CHECK, since SQL rejects a row only when the condition is false.
    // In 401, OR IGNORE leaves a right that a role already holds as it is, so existing grants do
    // not stop the script. Its last statement raises caps_version by one for each membership with
    // either role, for example from 3 to 4, whether or not an insert added a row.
    return {
        // Lists of file keys, videos, opened doors and the scene plan are JSON text; `position` is the
        // company's own order. Lift numbers are text: leading zeros are part of the number.
        store::Migration{400, R"sql(
CREATE TABLE objects (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  title TEXT NOT NULL DEFAULT '',
  address TEXT,
  images TEXT NOT NULL DEFAULT '[]',
  videos TEXT NOT NULL DEFAULT '[]',
  buildings_count INTEGER NOT NULL DEFAULT 0 CHECK (buildings_count >= 0),
  entrances_count INTEGER NOT NULL DEFAULT 0 CHECK (entrances_count >= 0),
  lat REAL,
  lon REAL,
  city_id TEXT,
  district_id TEXT,
  house_guid TEXT,
  geo_precision INTEGER,
  scene_blueprint TEXT,
  position INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX objects_by_company ON objects(company_id, position);

CREATE TABLE lifts (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  object_id TEXT NOT NULL REFERENCES objects(id),
  location TEXT,
  entrance TEXT,
  model_name TEXT,
  factory_number TEXT,
  registration_number TEXT,
  kind TEXT CHECK (kind IN ('passenger', 'freight')),
  stops_count INTEGER NOT NULL DEFAULT 0 CHECK (stops_count >= 0),
  capacity INTEGER NOT NULL DEFAULT 0 CHECK (capacity >= 0),
  decommissioned_at TEXT,
  position INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX lifts_by_object ON lifts(company_id, object_id, position);

-- Resident pages behind QR codes. The token stays when a page is switched off, so printed codes work
-- again when it is switched back on.
CREATE TABLE public_portals (
  company_id TEXT NOT NULL REFERENCES companies(id),
  target_kind TEXT NOT NULL CHECK (target_kind IN ('object', 'lift')),
  target_id TEXT NOT NULL,
  token TEXT NOT NULL UNIQUE,
  enabled INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (company_id, target_kind, target_id)
);

CREATE TABLE machine_rooms (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  object_id TEXT NOT NULL REFERENCES objects(id),
  label TEXT NOT NULL,
  kind TEXT NOT NULL DEFAULT 'machine' CHECK (kind IN ('machine', 'block', 'mrl')),
  entrance TEXT,
  floor_label TEXT,
  address_override TEXT,
  note TEXT,
  photos TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX machine_rooms_by_object ON machine_rooms(company_id, object_id);

CREATE TABLE machine_room_lifts (
  room_id TEXT NOT NULL REFERENCES machine_rooms(id) ON DELETE CASCADE,
  lift_id TEXT NOT NULL REFERENCES lifts(id) ON DELETE CASCADE,
  PRIMARY KEY (room_id, lift_id)
);
CREATE INDEX machine_room_lifts_by_lift ON machine_room_lifts(lift_id);

CREATE TABLE key_sets (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  room_id TEXT NOT NULL REFERENCES machine_rooms(id),
  label TEXT NOT NULL,
  keys_count INTEGER NOT NULL DEFAULT 1 CHECK (keys_count >= 1),
  opens TEXT NOT NULL DEFAULT '[]',
  storage TEXT,
  state TEXT NOT NULL DEFAULT 'active' CHECK (state IN ('active', 'lost', 'retired')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX key_sets_by_room ON key_sets(company_id, room_id);

-- Mechanics pinned to an object; the primary one is "the" mechanic of the object, the rest are
-- candidates beside it.
CREATE TABLE object_mechanics (
  company_id TEXT NOT NULL REFERENCES companies(id),
  object_id TEXT NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  is_primary INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  PRIMARY KEY (object_id, user_id)
);
CREATE INDEX object_mechanics_by_company ON object_mechanics(company_id, object_id);
)sql"},
        // Completing anyone's maintenance works and inspections: administrators and directors of companies
        // that existed before the right did get it as new companies do.
        store::Migration{401, R"sql(
INSERT OR IGNORE INTO role_rights (company_id, role_slug, right_key)
  SELECT company_id, slug, 'maintenance.complete.any' FROM roles WHERE is_system = 1 AND slug IN ('admin', 'director');
INSERT OR IGNORE INTO role_rights (company_id, role_slug, right_key)
  SELECT company_id, slug, 'inspection.complete.any' FROM roles WHERE is_system = 1 AND slug IN ('admin', 'director');
UPDATE memberships SET caps_version = caps_version + 1
  WHERE EXISTS (SELECT 1 FROM membership_roles mr WHERE mr.company_id = memberships.company_id
                AND mr.user_id = memberships.user_id AND mr.role_slug IN ('admin', 'director'));
)sql"},
    };
}

}  // namespace velmo::objects
