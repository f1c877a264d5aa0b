// What the work hub lets a person do; the server checks the same.
import { useSession } from '../../../core/auth';
import { useRights } from '../shared/useRights';

export function useWorkRights() {
  const can = useRights();
  const me = useSession((s) => (s.user?.id === undefined || s.user?.id === null ? '' : String(s.user.id)));
  const plan = can('maintenance.plan');
  return {
    me,
    can,
    plan,
    /** Without these a person sees only the visits where they are the mechanic. */
    seesAll: plan || can('maintenance.complete.any') || can('maintenance.update.any'),
    complete: can('maintenance.update') || can('maintenance.update.any') || can('maintenance.complete.any'),
    completeInspection:
      can('inspection.update') || can('inspection.update.any') || can('inspection.complete.any'),
    moveOwn: can('maintenance.plan.own'),
    inspections: can('inspection.view'),
    warehouse: can('warehouse.view'),
  };
}

export type WorkRights = ReturnType<typeof useWorkRights>;
