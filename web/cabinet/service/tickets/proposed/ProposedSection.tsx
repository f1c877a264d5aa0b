// The proposed queue: tickets from residents, QR codes and calls, approved (with an object) or
// rejected with undo.
import { useCallback, useMemo, useState } from 'react';
import { useWorkspace } from '../../../../core/cabinet/workspace/WorkspaceContext';
import { Button, EmptyState, ErrorState, toast, undoToast } from '../../../../core/ui';
import type { Ticket } from '../ticketRecord';
import { ticketsApi } from '../ticketsApi';
import { ticketStore } from '../ticketsRuntime';
import {
  applySearch,
  hasFilters,
  proposedTickets,
  sectionFilterFields,
  type Filters,
} from '../workspace/listModel';
import { NotFound, SearchBar, SkeletonCards, StaleNotice } from '../workspace/ListStates';
import { detailsPath } from '../workspace/sections';
import { TicketCard } from '../workspace/TicketCard';
import { VirtualList } from '../workspace/VirtualList';
import { ObjectPickerDialog } from './ObjectPickerDialog';
import type { ProposedQueueState } from './proposedQueue';
import { proposedQueue } from './proposedRuntime';

const failedTitle = 'Действие не выполнено';

async function approve(ticket: Ticket) {
  proposedQueue.hide([ticket.id]);
  try {
    await ticketsApi.quickAction(ticket.id, 'approve');
    ticketStore.startAndSync();
    toast.show({ tone: 'success', text: 'Заявка принята' });
  } catch (error) {
    proposedQueue.restore(ticket);
    toast.show({
      tone: 'danger',
      title: failedTitle,
      text: (error instanceof Error && error.message) || 'Не удалось принять заявку. Повторите принятие',
    });
  }
}

function reject(ticket: Ticket) {
  proposedQueue.hide([ticket.id]);
  undoToast({
    text: `Заявка №${ticket.shortId} отклонена`,
    undo: () => proposedQueue.restore(ticket),
    async commit() {
      try {
        await ticketsApi.quickAction(ticket.id, 'reject');
      } catch {
        proposedQueue.restore(ticket);
        toast.show({ tone: 'danger', title: failedTitle, text: 'Не удалось отклонить заявку.' });
      }
    },
  });
}

export function ProposedSection({
  queue,
  currentId,
}: {
  queue: ProposedQueueState & { retry(): void };
  currentId: string | null;
}) {
  const { navigate } = useWorkspace();
  const [query, setQuery] = useState('');
  const [filters, setFilters] = useState<Filters>({});
  const [placing, setPlacing] = useState<Ticket | null>(null);
  const sorted = useMemo(() => proposedTickets(queue.tickets), [queue.tickets]);
  const shown = useMemo(() => applySearch(sorted, query, filters), [sorted, query, filters]);
  const open = useCallback((id: string) => navigate(detailsPath('proposed', id)), [navigate]);

  const searching = query.trim() !== '' || hasFilters(filters);
  let body;
  if (!queue.ready && !queue.error) body = <SkeletonCards count={3} />;
  else if (!queue.ready) body = <ErrorState message={queue.error} onRetry={queue.retry} />;
  else if (sorted.length === 0 && !searching)
    body = <EmptyState title="Нет заявок на проверку" text="Заявки от жителей и из звонков." />;
  else if (shown.length === 0)
    body = (
      <NotFound
        onClear={() => {
          setQuery('');
          setFilters({});
        }}
      />
    );
  else
    body = (
      <VirtualList
        rows={shown}
        label="Предложенные заявки"
        rowKey={(ticket) => ticket.id}
        estimate={() => 230}
        renderRow={(ticket) => (
          <TicketCard
            ticket={ticket}
            onOpen={open}
            current={ticket.id === currentId}
            actions={
              <>
                <Button
                  size="s"
                  onClick={() => (ticket.objectId ? void approve(ticket) : setPlacing(ticket))}
                >
                  Принять
                </Button>
                <Button size="s" variant="secondary" onClick={() => reject(ticket)}>
                  Отклонить
                </Button>
              </>
            }
          />
        )}
      />
    );

  return (
    <>
      {queue.ready && queue.error && (
        <StaleNotice text={queue.error} at={queue.loadedAt} onRetry={queue.retry} />
      )}
      {queue.ready && (
        <SearchBar
          tickets={sorted}
          fields={sectionFilterFields.proposed}
          query={query}
          filters={filters}
          onQuery={setQuery}
          onFilters={setFilters}
        />
      )}
      {body}
      {placing && (
        <ObjectPickerDialog
          ticket={placing}
          onClose={() => setPlacing(null)}
          onPlaced={(placed) => {
            setPlacing(null);
            void approve(placed);
          }}
        />
      )}
    </>
  );
}
