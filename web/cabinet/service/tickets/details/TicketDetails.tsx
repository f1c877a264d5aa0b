// One ticket: everything known about it and the work actions on it. Used as its own page and as the
// pane beside the tickets list.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useSession } from '../../../../core/auth';
import { useCapabilities } from '../../../../core/cabinet/access/useCapabilities';
import { shallowEqual } from '../../../../core/store/useStore';
import { Button, EmptyState, ErrorState, Skeleton } from '../../../../core/ui';
import type { Ticket } from '../ticketRecord';
import type { ActionHost } from './contract';
import { useCloseAction } from './close';
import { DetailsActions, type DetailsActionsProps, type Me } from './DetailsActions';
import {
  DescriptionSection,
  DetailsHeader,
  HistoryDisclosure,
  IncidentSection,
  InfoDisclosure,
  PhotosSection,
  ProgressTrack,
  RepairSection,
  ReportSection,
  SummarySection,
} from './DetailsSections';
import { detailsRights, noRights, rightTester } from './detailsRights';
import { MaterialsSection, RecordingSection, RoadSection } from './LoadedSections';
import { LocalTicketNotice } from './LocalTicketView';
import { TicketEditor } from './editor';
import { RepairAction } from './repair';
import { ReportComposer, useReportDraft, type ReportDraft } from './report';
import { useGuardedUpdate } from './useGuardedUpdate';
import { useTicketDetails } from './useTicketDetails';
import styles from './details.module.css';

export interface TicketDetailsProps {
  id: string;
  /** `edit=1`: open the editor once, for a manager. */
  edit: boolean;
  /** Leaves the screen (after a deletion): closes the pane or returns to the list. */
  onLeave(): void;
  /** The shown ticket, for the page's title and breadcrumbs. */
  onTicket?(ticket: Ticket | null): void;
}

const selectMe = (s: { user: { id?: string | number; name?: string } | null }): Me => ({
  id: s.user?.id === undefined || s.user?.id === null ? '' : String(s.user.id),
  name: s.user?.name ?? '',
});

export function TicketDetails({ id, edit, onLeave, onTicket }: TicketDetailsProps) {
  const load = useTicketDetails(id);
  const { ticket, local } = load;
  const me = useSession(selectMe, shallowEqual);
  const caps = useCapabilities((s) => s, shallowEqual);
  const has = useMemo(() => rightTester(caps), [caps]);
  const rightsOf = useCallback((t: Ticket) => detailsRights(t, has, me.id, false), [has, me.id]);
  const rights = ticket ? detailsRights(ticket, has, me.id, local !== null) : noRights;
  const updates = useGuardedUpdate(id, load.adopt);
  // The composer's text and attachments, emptied when another ticket is opened.
  const draft = useReportDraft(id);

  // The editor belongs to the ticket it was opened on.
  const [editingId, setEditingId] = useState<string | null>(null);
  const editing = editingId === id;
  const setEditing = (open: boolean) => setEditingId(open ? id : null);
  // `edit=1` opens the editor once per ticket, and only once the rights say this is a manager.
  const [editHandled, setEditHandled] = useState<string | null>(null);
  if (edit && ticket && !local && caps.ready && editHandled !== id) {
    setEditHandled(id);
    if (rights.manage) setEditingId(id);
  }

  const onTicketRef = useRef(onTicket);
  useEffect(() => {
    onTicketRef.current = onTicket;
  });
  useEffect(() => onTicketRef.current?.(ticket), [ticket]);

  if (!id) return <EmptyState title="Заявка не указана. Выберите заявку в списке." />;
  if (!ticket) {
    if (local || (!load.loading && !load.failure)) return <EmptyState title="Заявка не найдена." />;
    if (load.failure) return <ErrorState message={load.failure.message} onRetry={load.retry} />;
    return <Skeleton lines={8} />;
  }

  const host: ActionHost = {
    ticket,
    rights,
    guardedUpdate: updates.guardedUpdate,
    busy: updates.busy,
    showResult: updates.showResult,
    showFailure: updates.showFailure,
  };
  const openEditor = rights.manage ? () => setEditing(true) : null;

  return (
    <div className={styles.screen} data-testid="ticket-details" data-ticket-id={ticket.id}>
      <DetailsHeader ticket={ticket} />
      {local ? (
        <LocalTicketNotice ticket={ticket} local={local} onDeleted={onLeave} />
      ) : (
        load.failure && (
          <div className={styles.notice} role="alert">
            <p className={styles.noticeTitle}>Данные не обновлены</p>
            <p>Не удалось обновить заявку. Показаны последние загруженные данные.</p>
            <div className={styles.actions}>
              <Button size="s" variant="secondary" onClick={load.retry}>
                Повторить
              </Button>
            </div>
          </div>
        )
      )}
      <WorkArea
        host={host}
        local={local !== null}
        draft={draft}
        actions={{ host, rightsOf, me, onEdit: openEditor, notice: updates.notice }}
        openEditor={openEditor}
        warehouse={has('warehouse.view')}
      />
      {!local && <TicketEditor host={host} open={editing} onOpenChange={setEditing} onDeleted={onLeave} />}
    </div>
  );
}

/**
 * The sections of a shown ticket with the actions among them. Apart from the screen, since the close
 * action holds state of its own that exists only while there is a ticket.
 */
function WorkArea({
  host,
  local,
  draft,
  actions,
  openEditor,
  warehouse,
}: {
  host: ActionHost;
  local: boolean;
  draft: ReportDraft;
  actions: Omit<DetailsActionsProps, 'closeButton' | 'extra'>;
  openEditor: (() => void) | null;
  warehouse: boolean;
}) {
  const { ticket, rights } = host;
  const close = useCloseAction(host, draft);
  const composing = !local && (rights.report || rights.close);
  return (
    <>
      {!local && (
        <DetailsActions {...actions} closeButton={close.button} extra={<RepairAction host={host} />} />
      )}
      {!local && close.dialog}
      <ProgressTrack ticket={ticket} />
      <DescriptionSection ticket={ticket} />
      <IncidentSection ticket={ticket} onSetTime={openEditor} />
      {!local && <MaterialsSection ticket={ticket} allowed={warehouse} />}
      <SummarySection ticket={ticket} />
      {!local && <RoadSection ticket={ticket} />}
      {!local && <RecordingSection ticket={ticket} />}
      <RepairSection ticket={ticket} />
      <ReportSection ticket={ticket}>
        {composing ? <ReportComposer host={host} draft={draft} /> : null}
      </ReportSection>
      <PhotosSection ticket={ticket} />
      <InfoDisclosure ticket={ticket} />
      <HistoryDisclosure ticket={ticket} />
    </>
  );
}
