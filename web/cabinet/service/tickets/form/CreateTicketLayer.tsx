// The frame's layer for the create-ticket dialog: the dialog and the form load with their first
// opening, so pages that never open it do not carry them.
import { lazy, Suspense } from 'react';
import { useStore } from '../../../../core/store/useStore';
import { createTicketDialogStore, type CreateTicketDialogState } from './createTicketDialogStore';

const everOpened = (s: CreateTicketDialogState) => s.session > 0;
const CreateTicketDialog = lazy(() => import('./CreateTicketDialog'));

export default function CreateTicketLayer() {
  const used = useStore(createTicketDialogStore, everOpened);
  if (!used) return null;
  return (
    <Suspense fallback={null}>
      <CreateTicketDialog />
    </Suspense>
  );
}
