// /cabinet/calendar/shift/?id=…&date=…: one shift, its place in its day, and what may be done with it.
import { useState } from 'react';
import { useSession } from '../../../core/auth';
import {
  roleLabels,
  useBreadcrumbs,
  usePageRouter,
  usePageTitle,
  useTabLocation,
} from '../../../core/cabinet';
import { Badge, Button, ConfirmDialog, EmptyState, ErrorState } from '../../../core/ui';
import { errorText, useLoad } from '../shared/useLoad';
import { useRights } from '../shared/useRights';
import { addDays, clockTime, dayOf, dayStart, fullDate } from '../../../core/dates';
import { barOf } from './coverage';
import { colorOf, lengthMs, nameOf, roleSlugs, typeLabel, wholeHours } from './shiftRecords';
import { calendarArea } from './manifest';
import { shiftsApi } from './shiftsApi';
import styles from './calendar.module.css';

const calendarPath = '/cabinet/calendar/';

export default function ShiftViewPage() {
  const { query } = useTabLocation();
  const router = usePageRouter();
  const can = useRights();
  const myId = useSession((s) => (s.user?.id === undefined || s.user?.id === null ? '' : String(s.user.id)));
  const id = query.get('id') ?? '';
  const asked = query.get('date') ?? '';
  const day = /^\d{4}-\d{2}-\d{2}$/.test(asked) ? asked : dayOf(new Date());
  const state = useLoad(
    id ? `shift:${id}:${day}` : null,
    async (signal) => {
      const shifts = await shiftsApi.list(
        { start: dayStart(day).toISOString(), end: dayStart(addDays(day, 1)).toISOString() },
        signal,
      );
      return shifts.find((s) => s.id === id) ?? null;
    },
    'Не удалось загрузить смену.',
  );
  const shift = state.data;
  usePageTitle(shift ? `Смена — ${nameOf(shift)}` : 'Смена — Кабинет');
  useBreadcrumbs([{ label: 'График', href: calendarPath }, { label: shift ? nameOf(shift) : 'Смена' }]);
  const [asking, setAsking] = useState(false);
  const [now] = useState(() => Date.now());

  const back = (
    <Button variant="link" onClick={() => router.push(calendarPath)}>
      ← График
    </Button>
  );
  const missing = (
    <EmptyState
      title="Смена не найдена"
      text="Смена недоступна по этой ссылке."
      action={
        <Button variant="secondary" onClick={() => router.push(calendarPath)}>
          К графику
        </Button>
      }
    />
  );
  if (!id || (!state.loading && !state.error && !shift))
    return (
      <div className={styles.page}>
        <div>{back}</div>
        {missing}
      </div>
    );
  if (state.error && !shift)
    return (
      <div className={styles.page}>
        <div>{back}</div>
        <ErrorState title="Не удалось загрузить смену" message={state.error} onRetry={state.reload} />
      </div>
    );
  if (!shift)
    return (
      <div className={styles.page}>
        <div>{back}</div>
        <p className={styles.muted} aria-busy="true">
          Загрузка смены…
        </p>
      </div>
    );

  const start = new Date(shift.startTime);
  const end = new Date(shift.endTime);
  const startDay = dayOf(start);
  const running = start.getTime() <= now && now < end.getTime();
  const allowed = can('shifts.manage.any') || String(shift.userId) === myId;
  const bar = barOf(shift, startDay);
  const hours = `${wholeHours(lengthMs(shift))} ч`;
  const roles = roleSlugs(shift.role);
  const remove = async () => {
    try {
      await shiftsApi.remove(shift.id);
    } catch (failure) {
      throw new Error(errorText(failure, 'Не удалось удалить смену.'));
    }
    router.push(calendarPath);
  };

  return (
    <div className={styles.page}>
      <div>{back}</div>
      <article className={styles.view} aria-label="Смена">
        <header className={styles.viewHead}>
          <div className={styles.headings}>
            <h2 className={styles.title}>{nameOf(shift)}</h2>
            <p className={styles.muted}>
              {clockTime(start)} — {clockTime(end)} · {hours}
            </p>
          </div>
          <div className={styles.actions}>
            <Badge tone="accent">{typeLabel(shift.type)}</Badge>
            {running && (
              <Badge tone="success" dot>
                Сейчас
              </Badge>
            )}
          </div>
        </header>
        <div className={styles.viewTrack} aria-hidden>
          <span
            className={styles.bar}
            style={{
              left: `${bar.left * 100}%`,
              width: `${bar.width * 100}%`,
              background: colorOf(shift.colorIndex),
            }}
          />
        </div>
        <dl className={styles.facts}>
          <dt>Дата</dt>
          <dd>{fullDate(startDay)}</dd>
          <dt>Начало</dt>
          <dd>{clockTime(start)}</dd>
          <dt>Окончание</dt>
          <dd>{dayOf(end) === startDay ? clockTime(end) : `${clockTime(end)}, ${fullDate(dayOf(end))}`}</dd>
          <dt>Длительность</dt>
          <dd>{hours}</dd>
          <dt>Тип</dt>
          <dd>{typeLabel(shift.type)}</dd>
          <dt>Роль</dt>
          <dd>{roles.length > 0 ? roleLabels(roles) : '—'}</dd>
        </dl>
        {allowed && (
          <div className={styles.actions}>
            <Button
              variant="secondary"
              onClick={() => router.push(calendarArea.routes.shiftEdit(shift.id, startDay))}
            >
              Изменить
            </Button>
            <Button variant="danger" onClick={() => setAsking(true)}>
              Удалить
            </Button>
          </div>
        )}
      </article>
      <ConfirmDialog
        open={asking}
        onOpenChange={setAsking}
        title="Удалить смену?"
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={remove}
      />
    </div>
  );
}
