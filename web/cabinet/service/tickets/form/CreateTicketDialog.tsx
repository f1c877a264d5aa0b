// `createTicketDialog`: the creation form above any page of the cabinet, and the fix of a ticket the
// Service API refused. After queueing it closes; away from the tickets list a notice says the ticket
// waits to be sent and opens it.
import { useEffect, useRef } from 'react';
import type { SessionSnapshot } from '../../../../core/auth/sessionTypes';
import { useSession } from '../../../../core/auth/useSession';
import { useWorkspaceController } from '../../../../core/cabinet/workspace/CabinetWorkspace';
import { activeTab } from '../../../../core/cabinet/workspace/workspaceModel';
import { splitAddress } from '../../../../core/cabinet/navigation/cabinetPath';
import { withQuery } from '../../../../core/cabinet';
import { useStore } from '../../../../core/store/useStore';
import { Button, Dialog, toast } from '../../../../core/ui';
import {
  closeCreateTicketDialog,
  createTicketDialogStore,
  type CreateTicketDialogState,
} from './createTicketDialogStore';
import { TicketForm } from './TicketForm';
import { texts } from './ticketFormModel';

const whole = (s: CreateTicketDialogState) => s;
const accountOf = (s: SessionSnapshot) => `${s.user?.id ?? ''}:${s.company ?? ''}`;
const onTicketsList = (url: string) => splitAddress(url).path.replace(/\/+$/, '') === '/cabinet/tickets';

export default function CreateTicketDialog() {
  const { open, fixId, session } = useStore(createTicketDialogStore, whole);
  const controller = useWorkspaceController();
  // A form of one account is never sent as another's: switching closes it.
  const account = useSession(accountOf);
  const shownFor = useRef(account);
  useEffect(() => {
    if (shownFor.current === account) return;
    shownFor.current = account;
    closeCreateTicketDialog();
  }, [account]);

  const done = (id: string) => {
    closeCreateTicketDialog();
    if (onTicketsList(activeTab(controller.state.getState()).url)) return;
    toast.show({
      text: texts.queued,
      action: {
        label: 'Открыть заявку',
        onClick: () => controller.open(withQuery('/cabinet/tickets/view/', { id })),
      },
    });
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && closeCreateTicketDialog()}
      title={fixId ? 'Исправить заявку' : 'Новая заявка'}
      size="l"
    >
      {open && (
        <TicketForm
          // A fresh form for every opening.
          key={session}
          fixId={fixId}
          onDone={done}
          extraActions={
            <Button variant="secondary" onClick={closeCreateTicketDialog}>
              Отмена
            </Button>
          }
        />
      )}
    </Dialog>
  );
}
