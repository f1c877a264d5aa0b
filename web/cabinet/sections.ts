// The cabinet's areas: one line each. The order is free (the sidebar, the route rights and the
// header titles order themselves). Manifests are named directly, not the areas' index.ts, because
// the build reads this list in Node and a manifest stays plain data where an index may not.
// Export nothing else from here: the app reads every export as an area.
export { calendarArea } from './maintenance/calendar/manifest';
export { inspectionsArea } from './maintenance/inspections/manifest';
export { maintenanceJournalArea } from './maintenance/journal/manifest';
export { objectsArea } from './maintenance/objects/manifest';
export { planArea } from './maintenance/plan/manifest';
export { worksArea } from './maintenance/works/manifest';
export { chatArea } from './service/chat/manifest';
export { documentsArea } from './service/documents/manifest';
export { journalsArea } from './service/journals/manifest';
export { keysArea } from './service/keys/manifest';
export { ticketsArea } from './service/tickets/manifest';
export { homeArea } from './service/home/manifest';
export { companyArea } from './admin/company/manifest';
export { profileArea } from './admin/profile/manifest';
export { securityArea } from './admin/security/manifest';
export { settingsArea } from './admin/settings/manifest';
export { teamArea } from './admin/team/manifest';
export { analyticsArea } from './modules/analytics/manifest';
export { callRecordingsArea } from './modules/call-recordings/manifest';
export { connectArea } from './modules/connect/manifest';
export { contractsArea } from './modules/contracts/manifest';
export { fleetArea } from './modules/fleet/manifest';
export { qrCodesArea } from './modules/qr-codes/manifest';
export { reportsArea } from './modules/reports/manifest';
