// The active list and the history: search, filters, cards with their menu, selection and deletion
// with undo, archiving; the history grouped by month.
import { useCallback, useMemo, useState } from 'react';
import { ApiError } from '../../../../core/api';
import { withQuery } from '../../../../core/cabinet/areas';
import { useWorkspace } from '../../../../core/cabinet/workspace/WorkspaceContext';
import { SelectionBar } from '../../../../core/journals';
import { useStore } from '../../../../core/store/useStore';
import { Button, ConfirmDialog, EmptyState, ErrorState, toast, type MenuEntry } from '../../../../core/ui';
import type { Ticket } from '../ticketRecord';
import { ticketsApi } from '../ticketsApi';
import { ticketStore } from '../ticketsRuntime';
import type { TicketListView } from '../useTickets';
import { openFixTicketDialog } from '../form/createTicketDialogStore';
import { actionFailedTitle, deleteWithUndo, pendingDeletion } from './listDeletion';
import {
  activeTickets,
  applySearch,
  groupByMonth,
  hasFilters,
  historyTickets,
  sectionFilterFields,
  type Filters,
} from './listModel';
import { NotFound, SearchBar, SkeletonCards, StaleNotice } from './ListStates';
import { detailsPath } from './sections';
import { TicketCard } from './TicketCard';
import type { TicketListRights } from './ticketRights';
import { VirtualList } from './VirtualList';
import styles from './workspace.module.css';

export const archiveFailedText = 'Не удалось архивировать заявку.';

type Row = { kind: 'month'; key: string; title: string; count: number } | { kind: 'ticket'; ticket: Ticket };

const emptyTexts = {
  active: ['Активных заявок пока нет', 'Создайте заявку или откройте «Историю».'],
  history: ['Выполненных заявок пока нет', 'Выполненные и архивные заявки появятся здесь.'],
} as const;

export async function archiveTicket(ticket: Ticket): Promise<void> {
  try {
    // The shown copy's version: a ticket that moved on since is refused, not overwritten.
    const updated = await ticketsApi.update(ticket.id, {
      status: 'archived',
      expectedUpdatedAt: ticket.updatedAt,
    });
    ticketStore.upsert(updated);
    toast.show({ tone: 'success', text: `Заявка № ${ticket.shortId} в архиве` });
  } catch (error) {
    toast.show({
      tone: 'danger',
      title: actionFailedTitle,
      text: error instanceof ApiError && error.message ? error.message : archiveFailedText,
    });
  }
}

async function copyNumber(ticket: Ticket) {
  try {
    await navigator.clipboard.writeText(ticket.shortId);
    toast.show({ text: `Номер ${ticket.shortId} скопирован` });
  } catch {
    toast.show({ tone: 'danger', text: 'Не удалось скопировать номер.' });
  }
}

export function ListSection({
  section,
  view,
  rights,
  currentId,
}: {
  section: 'active' | 'history';
  view: TicketListView;
  rights: TicketListRights;
  currentId: string | null;
}) {
  const { navigate } = useWorkspace();
  const hidden = useStore(pendingDeletion, (s) => s.ids);
  const [query, setQuery] = useState('');
  const [filters, setFilters] = useState<Filters>({});
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [confirming, setConfirming] = useState(false);
  const { tickets, local, ready, loading, error, syncedAt, retry } = view;

  const sectionTickets = useMemo(
    () => (section === 'active' ? activeTickets(tickets, hidden) : historyTickets(tickets, hidden)),
    [section, tickets, hidden],
  );
  const shown = useMemo(() => applySearch(sectionTickets, query, filters), [sectionTickets, query, filters]);
  const rows = useMemo<Row[]>(() => {
    if (section === 'active') return shown.map((ticket) => ({ kind: 'ticket', ticket }));
    return groupByMonth(shown).flatMap((group): Row[] => [
      { kind: 'month', key: group.key, title: group.title, count: group.tickets.length },
      ...group.tickets.map((ticket): Row => ({ kind: 'ticket', ticket })),
    ]);
  }, [section, shown]);
  // The selection keeps only tickets still shown.
  const visibleSelected = useMemo(() => {
    if (selected.size === 0) return [];
    return shown.filter((t) => selected.has(t.id) && !local[t.id]).map((t) => t.id);
  }, [selected, shown, local]);

  const open = useCallback((id: string) => navigate(detailsPath(section, id)), [navigate, section]);
  const select = useCallback((id: string, on: boolean) => {
    setSelected((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  }, []);
  const clearSelection = useCallback(() => setSelected(new Set()), []);
  const deleteOne = useCallback((id: string) => deleteWithUndo([id]), []);

  const menuOf = useCallback(
    (ticket: Ticket): MenuEntry[] => {
      const viewUrl = withQuery('/cabinet/tickets/view/', { id: ticket.id });
      const entries: MenuEntry[] = [
        { label: 'Открыть', onSelect: () => open(ticket.id) },
        { label: 'Открыть в новой вкладке', onSelect: () => void window.open(viewUrl, '_blank', 'noopener') },
        { label: 'Скопировать номер', onSelect: () => void copyNumber(ticket) },
      ];
      if (rights.updateAny && ticket.status !== 'archived') {
        entries.push({
          label: 'Изменить',
          href: withQuery('/cabinet/tickets/view/', { id: ticket.id, edit: 1 }),
        });
      }
      if (rights.updateAny && ticket.status === 'completed') {
        entries.push({ label: 'Архивировать', onSelect: () => void archiveTicket(ticket) });
      }
      if (rights.delete) {
        entries.push(
          { type: 'separator' },
          { label: 'Удалить', danger: true, onSelect: () => deleteOne(ticket.id) },
        );
      }
      return entries;
    },
    [open, deleteOne, rights.updateAny, rights.delete],
  );

  const renderRow = (row: Row) => {
    if (row.kind === 'month') {
      return (
        <h3 className={styles.month}>
          {row.title} <span className={styles.monthCount}>{row.count}</span>
        </h3>
      );
    }
    const { ticket } = row;
    const localState = local[ticket.id];
    return (
      <TicketCard
        ticket={ticket}
        local={localState}
        menuOf={menuOf}
        selectable={rights.delete && !localState}
        selected={selected.has(ticket.id)}
        onSelect={select}
        onOpen={open}
        onFix={openFixTicketDialog}
        onDeleteLocal={deleteOne}
        current={ticket.id === currentId}
      />
    );
  };

  const searching = query.trim() !== '' || hasFilters(filters);
  let body;
  if (loading) body = <SkeletonCards count={6} />;
  else if (!ready && error) body = <ErrorState message={error} onRetry={retry} />;
  else if (sectionTickets.length === 0 && !searching)
    body = <EmptyState title={emptyTexts[section][0]} text={emptyTexts[section][1]} />;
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
        rows={rows}
        label={section === 'active' ? 'Активные заявки' : 'История заявок'}
        rowKey={(row) => (row.kind === 'month' ? `month:${row.key}` : row.ticket.id)}
        estimate={(row) => (row.kind === 'month' ? 40 : 210)}
        renderRow={renderRow}
      />
    );

  return (
    <>
      {ready && error && <StaleNotice at={syncedAt} onRetry={retry} />}
      {(ready || sectionTickets.length > 0) && (
        <SearchBar
          tickets={sectionTickets}
          fields={sectionFilterFields[section]}
          query={query}
          filters={filters}
          onQuery={setQuery}
          onFilters={setFilters}
        />
      )}
      {visibleSelected.length > 0 && (
        <SelectionBar
          selected={visibleSelected.length}
          total={shown.filter((t) => !local[t.id]).length}
          onSelectAll={(all) =>
            setSelected(all ? new Set(shown.filter((t) => !local[t.id]).map((t) => t.id)) : new Set())
          }
          onDone={clearSelection}
        >
          <Button variant="ghost" size="s" onClick={clearSelection}>
            Снять выбор
          </Button>
          <Button variant="danger" size="s" onClick={() => setConfirming(true)}>
            Удалить
          </Button>
        </SelectionBar>
      )}
      {body}
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title={`Удалить выбранные заявки: ${visibleSelected.length}?`}
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={() => {
          deleteWithUndo(visibleSelected);
          clearSelection();
          setConfirming(false);
        }}
      />
    </>
  );
}
