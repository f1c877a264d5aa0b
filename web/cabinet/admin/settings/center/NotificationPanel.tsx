// The centre's panel: a side panel on wide screens, a sheet from the lower edge on narrow ones.
import { useEffect, useRef, useState } from 'react';
import { useStore } from '../../../../core/store/useStore';
import {
  Button,
  EmptyState,
  IconBell,
  IconButton,
  IconClose,
  IconTrash,
  InlineError,
  Tabs,
} from '../../../../core/ui';
import type { AppNotification } from '../notificationsApi';
import type { NotificationFeed } from './notificationFeed';
import { fullTime, relativeTime } from './relativeTime';
import styles from './NotificationPanel.module.css';

type View = 'all' | 'unread';

/** Escape belongs to a dialog, menu or list box that has the focus. */
function escapeIsTaken(target: EventTarget | null): boolean {
  return (
    target instanceof Element &&
    target.closest(
      '[role="dialog"][aria-modal="true"], [role="alertdialog"], [role="menu"], [role="listbox"]',
    ) !== null
  );
}

function statusText(loaded: boolean, loadFailed: boolean, count: number, unread: number): string {
  if (!loaded) return loadFailed ? 'Уведомления недоступны' : 'Загрузка уведомлений…';
  if (loadFailed && count === 0) return 'Уведомления недоступны';
  return unread > 0 ? `Непрочитанных: ${unread}` : 'Все прочитано';
}

export function NotificationPanel({ feed, onClose }: { feed: NotificationFeed; onClose(): void }) {
  const state = useStore(feed.state, (s) => s);
  const [view, setView] = useState<View>('all');
  const [now, setNow] = useState(() => Date.now());
  const panel = useRef<HTMLElement>(null);
  const filter = useRef<HTMLDivElement>(null);
  const rows = useRef(new Map<string, HTMLLIElement>());

  const unread = state.items.filter((n) => !n.isRead).length;
  const hasRead = state.items.some((n) => n.isRead);
  const shown = view === 'unread' ? state.items.filter((n) => !n.isRead) : state.items;

  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    panel.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || escapeIsTaken(event.target)) return;
      closeRef.current();
    };
    document.addEventListener('keydown', onKey);
    const timer = setInterval(() => setNow(Date.now()), 30_000);
    return () => {
      document.removeEventListener('keydown', onKey);
      clearInterval(timer);
    };
  }, []);

  /** After a row leaves, the focus goes to the row that took its place, else to the filter. */
  const removeAndRefocus = async (id: string) => {
    const before = shown.map((n) => n.id);
    const at = before.indexOf(id);
    if (!(await feed.remove(id))) return;
    const next = before.filter((x) => x !== id)[at] ?? before.filter((x) => x !== id)[at - 1];
    const row = next ? rows.current.get(next) : undefined;
    if (row) row.focus();
    else filter.current?.querySelector<HTMLElement>('[role="tab"][data-state="active"]')?.focus();
  };

  return (
    <section
      ref={panel}
      role="dialog"
      aria-modal="false"
      aria-labelledby="notification-panel-title"
      className={styles.panel}
      tabIndex={-1}
      data-testid="notification-panel"
    >
      <header className={styles.head}>
        <h2 id="notification-panel-title" className={styles.title}>
          Уведомления
        </h2>
        <IconButton
          label="Закрыть уведомления"
          tooltip={false}
          icon={<IconClose size={18} />}
          onClick={onClose}
        />
      </header>
      <div ref={filter}>
        <Tabs
          label="Показать"
          variant="segmented"
          value={view}
          onValueChange={(value) => setView(value as View)}
          items={[
            { value: 'all', label: 'Все' },
            { value: 'unread', label: 'Непрочитанные', count: unread },
          ]}
        />
      </div>
      <div className={styles.bar}>
        <p role="status" className={styles.status}>
          {statusText(state.loaded, state.loadFailed, state.items.length, unread)}
        </p>
        <div className={styles.barActions}>
          {unread > 0 && (
            <Button size="s" variant="ghost" disabled={state.busy} onClick={() => void feed.readAll()}>
              Прочитать все
            </Button>
          )}
          {hasRead && (
            <Button size="s" variant="ghost" disabled={state.busy} onClick={() => void feed.removeRead()}>
              Удалить прочитанные
            </Button>
          )}
        </div>
      </div>
      {state.actionFailed && <InlineError message="Не удалось изменить уведомления. Повторите действие." />}
      {state.loadFailed && (
        <InlineError message="Не удалось загрузить уведомления." onRetry={() => void feed.load()} />
      )}
      <div className={styles.body}>
        {state.loaded && shown.length === 0 ? (
          view === 'unread' ? (
            <EmptyState icon={<IconBell size={24} />} title="Все прочитано" />
          ) : (
            <EmptyState
              icon={<IconBell size={24} />}
              title="Уведомлений нет"
              text="Уведомления о работе компании появятся здесь."
            />
          )
        ) : (
          <ul className={styles.list} aria-label="Список уведомлений">
            {shown.map((n) => (
              <Row
                key={n.id}
                notification={n}
                now={now}
                busy={state.busy}
                register={(element) => {
                  if (element) rows.current.set(n.id, element);
                  else rows.current.delete(n.id);
                }}
                onRead={() => void feed.read(n.id)}
                onRemove={() => void removeAndRefocus(n.id)}
              />
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}

function Row({
  notification: n,
  now,
  busy,
  register,
  onRead,
  onRemove,
}: {
  notification: AppNotification;
  now: number;
  busy: boolean;
  register(element: HTMLLIElement | null): void;
  onRead(): void;
  onRemove(): void;
}) {
  return (
    <li
      ref={register}
      className={styles.row}
      data-unread={!n.isRead || undefined}
      tabIndex={-1}
      aria-label={n.title}
    >
      <div className={styles.rowTop}>
        <time className={styles.time} dateTime={n.createdAt} title={fullTime(n.createdAt)}>
          {relativeTime(n.createdAt, now)}
        </time>
        {!n.isRead && <span className={styles.unreadMark}>Не прочитано</span>}
      </div>
      <p className={styles.rowTitle}>{n.title}</p>
      {n.body && <p className={styles.rowBody}>{n.body}</p>}
      <div className={styles.rowActions}>
        {!n.isRead && (
          <Button size="s" variant="secondary" disabled={busy} onClick={onRead}>
            Прочитать
          </Button>
        )}
        <IconButton
          label={`Удалить уведомление: ${n.title}`}
          tooltip={false}
          size="s"
          icon={<IconTrash size={16} />}
          disabled={busy}
          onClick={onRemove}
        />
      </div>
    </li>
  );
}
