// The tickets workspace: the active list, the proposed queue and the history under one set of tabs,
// and with `?id=` the ticket's details beside the list.
import { useMemo } from 'react';
import { useCapabilities } from '../../../../core/cabinet/access/useCapabilities';
import {
  usePageTitle,
  useTabLocation,
  useWorkspace,
} from '../../../../core/cabinet/workspace/WorkspaceContext';
import { useStore } from '../../../../core/store/useStore';
import { Tabs, useCommitUndoOnClose } from '../../../../core/ui';
import { ProposedSection } from '../proposed/ProposedSection';
import { useProposedQueue } from '../proposed/useProposedQueue';
import { useTicketList } from '../useTickets';
import { DetailsPane } from './DetailsPane';
import { pendingDeletion } from './listDeletion';
import { activeTickets, type Section } from './listModel';
import { ListSection } from './ListSection';
import { detailsTitle, sectionHeadings, sectionOf, sectionPaths, sectionTitles } from './sections';
import { useTicketListRights } from './ticketRights';
import styles from './workspace.module.css';

export default function TicketsWorkspace() {
  const { pathname, query } = useTabLocation();
  const { navigate } = useWorkspace();
  const section = sectionOf(pathname);
  const detailsId = query.get('id');
  const rights = useTicketListRights();
  const view = useTicketList();
  // The tab is offered until the rights say otherwise, but the queue is asked only once they allow it.
  const queueAllowed = useCapabilities((s) => s.ready && s.perms.includes('tickets.proposed.list'));
  const queue = useProposedQueue(queueAllowed);
  const hidden = useStore(pendingDeletion, (s) => s.ids);
  const activeCount = useMemo(() => activeTickets(view.tickets, hidden).length, [view.tickets, hidden]);
  usePageTitle(detailsId ? detailsTitle : sectionTitles[section]);
  // A deletion still waiting commits when the workspace closes or the page goes away.
  useCommitUndoOnClose();

  const tabs = [
    { value: 'active', label: 'Активные', count: view.ready ? activeCount : undefined },
    ...(rights.proposedList
      ? [
          {
            value: 'proposed',
            label: (
              <span className={queue.tickets.length > 0 ? styles.proposedTab : undefined}>Предложенные</span>
            ),
            count: queue.ready ? queue.tickets.length : undefined,
          },
        ]
      : []),
    { value: 'history', label: 'История' },
  ];

  return (
    <div className={styles.workspace} data-details={detailsId ? '' : undefined}>
      <section className={styles.listPane} aria-label={sectionHeadings[section]}>
        <h1 className={styles.heading}>{sectionHeadings[section]}</h1>
        <Tabs
          label="Разделы заявок"
          items={tabs}
          value={section}
          onValueChange={(value) => navigate(sectionPaths[value as Section])}
        />
        {section === 'proposed' ? (
          <ProposedSection queue={queue} currentId={detailsId} />
        ) : (
          <ListSection key={section} section={section} view={view} rights={rights} currentId={detailsId} />
        )}
      </section>
      {detailsId && (
        <DetailsPane
          id={detailsId}
          edit={query.get('edit') === '1'}
          onClose={() => navigate(sectionPaths[section])}
        />
      )}
    </div>
  );
}
