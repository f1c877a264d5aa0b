// The rights the list screens test. Granted until the rights are loaded; the Service API decides.
import { useCapabilities } from '../../../../core/cabinet/access/useCapabilities';
import type { CapabilitiesState } from '../../../../core/cabinet/access/capabilitiesStore';
import { shallowEqual } from '../../../../core/store/useStore';

export interface TicketListRights {
  proposedList: boolean;
  updateAny: boolean;
  delete: boolean;
}

const select = (s: CapabilitiesState): TicketListRights => {
  const has = (right: string) => !s.ready || s.perms.includes(right);
  return {
    proposedList: has('tickets.proposed.list'),
    updateAny: has('tickets.update.any'),
    delete: has('tickets.delete'),
  };
};

export function useTicketListRights(): TicketListRights {
  return useCapabilities(select, shallowEqual);
}
