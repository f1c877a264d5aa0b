// Who may do what with an inspection row; the server enforces the same.
import { useSession } from '../../../core/auth';
import { useRights } from '../shared/useRights';
import type { InspectionRecord } from '../shared/inspectionRecords';

export interface InspectionRights {
  complete: boolean;
  create: boolean;
  void: boolean;
  export: boolean;
  remedy(record: InspectionRecord): boolean;
}

export function useInspectionRights(): InspectionRights {
  const can = useRights();
  const me = useSession((s) => (s.user?.id === undefined ? '' : String(s.user.id)));
  return {
    complete: can('inspection.complete.any') || can('inspection.update') || can('inspection.update.any'),
    create: can('inspection.create'),
    void: can('inspection.void'),
    export: can('inspection.export'),
    remedy: (record) =>
      record.status === 'done' &&
      Boolean(record.hasDefects) &&
      !record.remedyNote &&
      (can('inspection.update.any') ||
        (can('inspection.update') && me !== '' && String(record.inspectorId ?? '') === me)),
  };
}
