// The cabinet's areas: one line each. The order is free: the sidebar, the route rights and the
// header titles order themselves. Manifests are imported directly (not the areas' index.ts) because
// the build reads this list in Node, and a manifest stays plain data where an index may not.
import type { AreaManifest } from '../core/cabinet/areas';
import { mergeAreaRoutes } from '../core/cabinet/areas';
import { coreArea } from '../core/cabinet/areas/coreArea';
import { calendarArea } from './maintenance/calendar/manifest';
import { inspectionsArea } from './maintenance/inspections/manifest';
import { maintenanceJournalArea } from './maintenance/journal/manifest';
import { objectsArea } from './maintenance/objects/manifest';
import { planArea } from './maintenance/plan/manifest';
import { worksArea } from './maintenance/works/manifest';
import { chatArea } from './service/chat/manifest';
import { documentsArea } from './service/documents/manifest';
import { journalsArea } from './service/journals/manifest';
import { keysArea } from './service/keys/manifest';
import { ticketsArea } from './service/tickets/manifest';
import { companyArea } from './admin/company/manifest';
import { profileArea } from './admin/profile/manifest';
import { securityArea } from './admin/security/manifest';
import { teamArea } from './admin/team/manifest';
import { analyticsArea } from './modules/analytics/manifest';
import { callRecordingsArea } from './modules/call-recordings/manifest';
import { connectArea } from './modules/connect/manifest';
import { contractsArea } from './modules/contracts/manifest';
import { fleetArea } from './modules/fleet/manifest';
import { qrCodesArea } from './modules/qr-codes/manifest';
import { reportsArea } from './modules/reports/manifest';

export const sections = [
  objectsArea,
  planArea,
  worksArea,
  inspectionsArea,
  maintenanceJournalArea,
  calendarArea,
  ticketsArea,
  journalsArea,
  keysArea,
  documentsArea,
  chatArea,
  profileArea,
  securityArea,
  companyArea,
  teamArea,
  connectArea,
  fleetArea,
  contractsArea,
  reportsArea,
  analyticsArea,
  callRecordingsArea,
  qrCodesArea,
] as const satisfies readonly AreaManifest[];

/** How cabinet pages link to each other: every area's link builders in one object. */
export const cabinetRoutes = mergeAreaRoutes([coreArea, ...sections]);
