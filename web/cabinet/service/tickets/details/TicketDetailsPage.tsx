// /cabinet/tickets/view/?id=…&edit=1
import { useState } from 'react';
import { useBreadcrumbs, usePageRouter, usePageTitle, useTabLocation } from '../../../../core/cabinet';
import type { Ticket } from '../ticketRecord';
import { TicketDetails } from './TicketDetails';
import styles from './details.module.css';

const listPath = '/cabinet/tickets/';

export default function TicketDetailsPage() {
  const { query } = useTabLocation();
  const router = usePageRouter();
  const id = query.get('id') ?? '';
  const [shortId, setShortId] = useState('');
  usePageTitle(`${shortId ? `Заявка ${shortId}` : 'Заявка'} — Кабинет`);
  useBreadcrumbs([{ label: 'Заявки', href: listPath }, { label: shortId ? `№ ${shortId}` : 'Заявка' }]);
  return (
    <div className={`${styles.screen} ${styles.page}`}>
      <TicketDetails
        key={id}
        id={id}
        edit={query.get('edit') === '1'}
        onLeave={() => router.push(listPath)}
        onTicket={(ticket: Ticket | null) => setShortId(ticket?.shortId ?? '')}
      />
    </div>
  );
}
