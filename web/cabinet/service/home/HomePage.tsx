// The cabinet's start page: what needs attention today. Every block reads its own source, loaded
// only with its right and while this tab is visible.
import { lazy, Suspense, useEffect, useState } from 'react';
import type { OnboardingStep } from '../../../core/api/catalog/companyApi';
import { useSession } from '../../../core/auth';
import { canNavIn, useCapabilities } from '../../../core/cabinet';
import { usePageTitle, useWorkspace } from '../../../core/cabinet/workspace/WorkspaceContext';
import { Button, Skeleton } from '../../../core/ui';
import { openCreateTicketDialog, ticketsArea, useTicketList, type Ticket } from '../tickets';
import { Block, Failed } from './Block';
import { Plan, Shifts } from './DayBlocks';
import { planRows, shiftRows } from './dayModel';
import { homeApi, type HomeObject, type MonthVisits } from './homeApi';
import { localDate, localMidnight, monthOf } from './homeTime';
import { LaunchPanel, SetupReminder } from './SetupBlocks';
import { setupView } from './setupModel';
import { AttentionList, hasMechanics, Mechanics, MetricCards } from './TicketBlocks';
import { daySeries, liftsCard, ticketCards, type MetricCard } from './ticketMetrics';
import { useSource, type SourceState } from './useSource';
import styles from './home.module.css';

const TicketsChart = lazy(() => import('./TicketsChart'));

export const tickMs = 60_000;

/** The current time: once on entry, then every minute. */
function useTicker(): number | null {
  const [now, setNow] = useState<number | null>(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), tickMs);
    return () => clearInterval(timer);
  }, []);
  return now;
}

/** The ticket store as a source: a cached list stays ready when a sync fails. */
function useTicketsSource(allowed: boolean): SourceState<Ticket[]> | null {
  const view = useTicketList();
  if (!allowed) return null;
  if (view.ready && (view.syncedAt !== null || view.tickets.length > 0)) {
    return { status: 'ready', data: view.tickets, refreshError: view.error || undefined, retry: view.retry };
  }
  if (view.error) return { status: 'error', error: view.error, retry: view.retry };
  return { status: 'loading' };
}

const greetingDate = new Intl.DateTimeFormat('ru-RU', { weekday: 'long', day: 'numeric', month: 'long' });
const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export default function HomePage() {
  usePageTitle('Главная. Кабинет');
  const { active } = useWorkspace();
  const now = useTicker();
  const caps = useCapabilities((s) => s);
  const company = useSession((s) => s.company);
  const userId = useSession((s) => s.user?.id ?? null);
  const today = now === null ? null : localDate(now);
  const can = (right: string) => canNavIn(caps, right);
  const scope = `${company}:${userId}`;
  const keyOf = (right: string, dayBound = false) =>
    caps.ready && today !== null && can(right) ? (dayBound ? `${scope}:${today}` : scope) : null;

  const objects = useSource(keyOf('objects.list'), active, homeApi.objects, ['objects', 'lifts', 'tickets']);
  const setup = useSource(keyOf('org.manage'), active, async () => (await homeApi.onboarding()).steps ?? []);
  const shifts = useSource(
    keyOf('shifts.view', true),
    active,
    (signal) => homeApi.shifts(localMidnight(Date.now()), signal),
    ['shifts'],
  );
  const visits = useSource(
    keyOf('maintenance.view', true),
    active,
    (signal) => Promise.all([-1, 0, 1].map((offset) => homeApi.visits(monthOf(Date.now(), offset), signal))),
    ['maintenance_plan', 'maintenance_assignment'],
  );
  const tickets = useTicketsSource(caps.ready && today !== null && can('tickets.list'));

  if (!caps.ready || now === null || today === null || setup?.status === 'loading') {
    return <p className={styles.pageLoading}>Загрузка главной…</p>;
  }

  const steps: OnboardingStep[] | null = setup?.status === 'ready' ? setup.data : null;
  const setupState = steps ? setupView(steps) : null;
  const isNew =
    !!setupState && !setupState.totals.complete && objects?.status === 'ready' && objects.data.length === 0;

  const header = (
    <header className={styles.header}>
      <div>
        <h1>{isNew ? 'Запуск компании' : 'Добрый день'}</h1>
        <p>{isNew ? 'Подготовка компании к работе на объектах' : capitalised(greetingDate.format(now))}</p>
      </div>
      {can('tickets.create') && !isNew && (
        <Button variant="primary" onClick={openCreateTicketDialog}>
          Создать заявку
        </Button>
      )}
    </header>
  );
  if (isNew && setupState) {
    return (
      <div className={styles.page}>
        {header}
        <LaunchPanel view={setupState} />
      </div>
    );
  }

  const ticketList = tickets?.status === 'ready' ? tickets.data : [];
  const cards: MetricCard[] = [];
  if (tickets?.status === 'ready') cards.push(...ticketCards(ticketList, now, ticketsArea.routes.tickets()));
  if (objects?.status === 'ready')
    cards.splice(Math.min(2, cards.length), 0, liftsCard(objects.data, ticketList, now));
  const titles =
    objects?.status === 'ready'
      ? new Map(objects.data.map((o: HomeObject) => [o.id, o.title || o.address]))
      : null;
  const shiftList = shifts?.status === 'ready' ? shiftRows(shifts.data, ticketList, now) : [];
  const plan = (months: MonthVisits[]) =>
    planRows(
      months.flatMap((m) => m.visits),
      titles,
      today,
    );
  const chartShown =
    tickets?.status !== 'ready' ||
    (() => {
      const s = daySeries(ticketList, now, 60);
      return s.created.some(Boolean) || s.closed.some(Boolean);
    })();

  return (
    <div className={styles.page}>
      {header}
      {objects?.status === 'error' && (
        <Failed text="Не удалось загрузить объекты" detail="Повторите загрузку." retry={objects.retry} />
      )}
      {tickets?.status === 'error' && (
        <Failed text="Не удалось загрузить заявки" detail="Повторите загрузку." retry={tickets.retry} />
      )}
      {setupState?.reminder && <SetupReminder view={setupState} />}
      {cards.length > 0 && <MetricCards cards={cards} />}
      <div className={styles.grid}>
        {tickets && tickets.status !== 'error' && (
          <Block
            title="Требуют внимания"
            state={tickets}
            aside={
              <a className={styles.more} href={ticketsArea.routes.tickets()}>
                Все заявки
              </a>
            }
          >
            {(list) => <AttentionList tickets={list} counted now={now} />}
          </Block>
        )}
        {shifts && (shifts.status !== 'ready' || shiftList.length > 0) && (
          <Block
            title="Сегодня на смене"
            state={shifts}
            aside={
              <span
                className={styles.count}
              >{`${shiftList.filter((r) => r.running).length} из ${shiftList.length}`}</span>
            }
          >
            {() => <Shifts rows={shiftList} today={today} />}
          </Block>
        )}
        {visits && (visits.status !== 'ready' || plan(visits.data).length > 0) && (
          <Block
            title="План ТО"
            state={visits}
            aside={
              visits.status === 'ready' && visits.data[1].works > 0 ? (
                <span
                  className={styles.count}
                >{`Выполнено ${visits.data[1].done} из ${visits.data[1].works}`}</span>
              ) : null
            }
          >
            {(months) => <Plan rows={plan(months)} />}
          </Block>
        )}
        {tickets && tickets.status !== 'error' && chartShown && (
          <Block title="Заявки за период" state={tickets}>
            {(list) => (
              <Suspense
                fallback={
                  <div data-pending>
                    <Skeleton height={160} />
                  </div>
                }
              >
                <TicketsChart tickets={list} now={now} />
              </Suspense>
            )}
          </Block>
        )}
        {tickets &&
          tickets.status !== 'error' &&
          (tickets.status !== 'ready' || hasMechanics(ticketList, now)) && (
            <Block title="Механики" state={tickets}>
              {(list) => <Mechanics tickets={list} now={now} />}
            </Block>
          )}
      </div>
    </div>
  );
}
