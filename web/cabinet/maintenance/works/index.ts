// The area's public face: other areas and the composition in sections.ts import only this.
export { worksArea } from './manifest';
export { MaintenanceRecordView, type RecordAddress } from './MaintenanceRecordView';
