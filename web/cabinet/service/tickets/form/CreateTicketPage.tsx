// "/cabinet/tickets/create/": the creation form as a page; once the ticket is queued, back to the list.
import { usePageRouter, usePageTitle } from '../../../../core/cabinet';
import { Button } from '../../../../core/ui';
import { TicketForm } from './TicketForm';
import styles from './CreateTicketPage.module.css';

const listAddress = '/cabinet/tickets/';

export default function CreateTicketPage() {
  usePageTitle('Новая заявка — Кабинет');
  const router = usePageRouter();
  return (
    <section className={styles.page} aria-label="Новая заявка">
      <h1 className={styles.title}>Новая заявка</h1>
      <TicketForm
        onDone={() => router.push(listAddress)}
        extraActions={
          <Button variant="secondary" onClick={() => router.push(listAddress)}>
            Отмена
          </Button>
        }
      />
    </section>
  );
}
