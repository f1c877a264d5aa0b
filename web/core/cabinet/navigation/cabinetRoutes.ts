// How cabinet pages link to each other. Query values are URL-encoded; empty ones are left out.

type QueryValue = string | number | null | undefined;

function withQuery(path: string, query: Record<string, QueryValue>): string {
  const parts: string[] = [];
  for (const [name, value] of Object.entries(query)) {
    if (value === null || value === undefined || value === '') continue;
    parts.push(`${encodeURIComponent(name)}=${encodeURIComponent(String(value))}`);
  }
  return parts.length > 0 ? `${path}?${parts.join('&')}` : path;
}

/** A section of a work page is named by the fragment. */
function withSection(path: string, section?: string | null): string {
  return section ? `${path}#${encodeURIComponent(section)}` : path;
}

type Id = string | number;

export const cabinetRoutes = {
  home: () => '/cabinet/',
  tickets: () => '/cabinet/tickets/',
  ticketCreate: () => '/cabinet/tickets/create/',
  ticket: (id: Id) => withQuery('/cabinet/tickets/view/', { id }),
  chats: () => '/cabinet/chat/',
  chat: (id: Id, msg?: Id | null) => withQuery('/cabinet/chat/view/', { id, msg }),
  contracts: () => '/cabinet/contracts/',
  contract: (id: Id) => withQuery('/cabinet/contracts/view/', { id }),
  objects: () => '/cabinet/objects/',
  object: (id: Id) => withQuery('/cabinet/objects/view/', { id }),
  objectLifts: (id: Id) => withQuery('/cabinet/objects/lifts/', { id }),
  objectLift: (id: Id, liftId?: Id | null) => withQuery('/cabinet/objects/lift/', { id, liftId }),
  objectConstructor: (id: Id) => withQuery('/cabinet/objects/constructor/', { id }),
  reports: () => '/cabinet/reports/',
  report: (id: Id) => withQuery('/cabinet/reports/view/', { id }),
  team: () => '/cabinet/team/',
  teamMember: (id: Id) => withQuery('/cabinet/team/view/', { id }),
  fleet: () => '/cabinet/fleet/',
  calendar: () => '/cabinet/calendar/',
  shift: (id: Id, date?: string | null) => withQuery('/cabinet/calendar/shift/', { id, date }),
  shiftEdit: (edit: Id, date?: string | null) => withQuery('/cabinet/calendar/', { edit, date }),
  journals: () => '/cabinet/journals/',
  inspectionJournal: () => '/cabinet/journals/inspections/',
  ticketJournals: (kind?: string | null) => withQuery('/cabinet/journals/tickets/', { kind }),
  keyJournal: () => '/cabinet/journals/keys/',
  inspectionEntry: (id: Id) => withQuery('/cabinet/work/inspections/view/', { id }),
  keyEntry: (id: Id, objectId?: Id | null, date?: string | null) =>
    withQuery('/cabinet/keys/view/', { id, objectId, date }),
  maintenance: () => '/cabinet/maintenance/',
  maintenanceJournal: () => '/cabinet/maintenance/journal/',
  maintenanceArchive: () => '/cabinet/maintenance/plan/archive/',
  work: (section?: string | null) => withSection('/cabinet/work/', section),
  workPlan: (section?: string | null) => withSection('/cabinet/work/plan/', section),
  workSetup: (section?: string | null) => withSection('/cabinet/work/setup/', section),
  maintenanceRecord: (id: Id, liftId?: Id | null, date?: string | null, returnTo?: string | null) =>
    withQuery('/cabinet/work/maintenance/view/', { id, liftId, date, returnTo }),
} as const;
