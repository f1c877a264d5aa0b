// /cabinet/calendar/?edit=…&date=…: the duty schedule of a month, the chosen day and the editors.
import { useMemo, useState } from 'react';
import { usersApi } from '../../../core/api';
import { useSession } from '../../../core/auth';
import { PageHeaderActions, usePageRouter, usePageTitle, useTabLocation } from '../../../core/cabinet';
import { Button, EmptyState, ErrorState, IconButton, IconChevronRight, Select, cx } from '../../../core/ui';
import { maintenanceApi, type WorkCalendarDay } from '../shared/maintenanceApi';
import { useLiveReload } from '../shared/useLiveReload';
import { useLoad } from '../shared/useLoad';
import { useRights } from '../shared/useRights';
import { addMonths, dayOf, isWeekend, monthOf, monthTitle, sameDayIn } from '../../../core/dates';
import { monthGrid } from './calendarDates';
import { carriedInto, dayCell, hourlyCoverage, loadRange, monthLine, shiftsByDay } from './coverage';
import { DayRail } from './DayRail';
import { employeeLabel, scheduledEmployees } from './employees';
import { calendarArea } from './manifest';
import { MonthGrid } from './MonthGrid';
import { ShiftEditor, type EditorOpening } from './ShiftEditor';
import type { ShiftRecord } from './shiftRecords';
import { shiftsApi } from './shiftsApi';
import { ShiftSwapDialog } from './ShiftSwapDialog';
import styles from './calendar.module.css';

export default function ShiftCalendarPage() {
  usePageTitle('График — Кабинет');
  const can = useRights();
  if (!can('shifts.view') && !can('shifts.manage.any'))
    return (
      <div className={styles.page}>
        <EmptyState title="График недоступен" text="Доступ выдает администратор компании." />
      </div>
    );
  return <ShiftCalendar />;
}

const allEmployees = 'all';

/** The day a link names: "YYYY-MM-DD", or the local day of an instant. */
function linkedDay(value: string | null): string | null {
  if (!value) return null;
  if (/^\d{4}-\d{2}-\d{2}$/.test(value)) return value;
  const moment = new Date(value);
  return Number.isNaN(moment.getTime()) ? null : dayOf(moment);
}

function ShiftCalendar() {
  const can = useRights();
  const manager = can('shifts.manage.any');
  const me = useSession((s) => s.user);
  const myId = me?.id === undefined || me?.id === null ? '' : String(me.id);
  const router = usePageRouter();
  const { query } = useTabLocation();
  const [today] = useState(() => dayOf(new Date()));
  const [month, setMonth] = useState(() => monthOf(today));
  const [selected, setSelected] = useState(today);
  const [filter, setFilter] = useState(allEmployees);
  const [editor, setEditor] = useState<EditorOpening | null>(null);
  const [swap, setSwap] = useState<{ first: ShiftRecord | null } | null>(null);

  // A link to edit a shift opens the month of its day with that day chosen, then the editor once the
  // shift is among the loaded ones; each id is followed once.
  const editId = query.get('edit');
  const editDay = linkedDay(query.get('date'));
  const [followed, setFollowed] = useState<{ moved: string | null; opened: string | null }>({
    moved: null,
    opened: null,
  });
  if (editId && followed.moved !== editId) {
    setFollowed((f) => ({ ...f, moved: editId }));
    if (editDay) {
      setMonth(monthOf(editDay));
      setSelected(editDay);
    }
  }

  const grid = useMemo(() => monthGrid(month), [month]);
  const range = loadRange(grid.first);
  const userId = filter === allEmployees ? null : filter;
  const shifts = useLoad(
    `shifts:${grid.first}:${userId ?? ''}`,
    (signal) => shiftsApi.list({ ...range, userId }, signal),
    'Не удалось загрузить график.',
  );
  useLiveReload(['shifts'], shifts.reload);
  const users = useLoad('users', async () => (await usersApi.list().catch(() => null)) ?? [], '');
  const workDays = useLoad(
    `workcal:${month}`,
    (signal) =>
      maintenanceApi
        .workDays(grid.days[0], grid.days[grid.days.length - 1], signal)
        .catch((): WorkCalendarDay[] => []),
    '',
  );

  const loaded = shifts.data;
  if (editId && loaded && followed.opened !== editId) {
    const shift = loaded.find((s) => s.id === editId);
    if (shift) {
      setFollowed((f) => ({ ...f, opened: editId }));
      setEditor({ shift, day: dayOf(new Date(shift.startTime)) });
    }
  }

  const byDay = useMemo(() => shiftsByDay(loaded ?? []), [loaded]);
  const cells = useMemo(() => grid.days.map((day) => dayCell(day, month, byDay)), [grid, month, byDay]);
  const offDays = useMemo(() => {
    const kinds = new Map((workDays.data ?? []).map((d) => [d.date, d.kind]));
    return new Set(
      grid.days.filter((day) => {
        const kind = kinds.get(day);
        if (kind === 'holiday' || kind === 'day_off') return true;
        return isWeekend(day) && kind !== 'workday' && kind !== 'short';
      }),
    );
  }, [grid, workDays.data]);
  const employees = useMemo(() => scheduledEmployees(users.data ?? [], me), [users.data, me]);
  const filterChoices = useMemo(
    () => scheduledEmployees(users.data ?? []).map((e) => ({ value: e.id, label: employeeLabel(e) })),
    [users.data],
  );

  const goMonth = (next: string) => {
    setMonth(next);
    setSelected(sameDayIn(next, selected));
  };
  const canEdit = (shift: ShiftRecord) => manager || String(shift.userId) === myId;
  const open = (shift: ShiftRecord) =>
    router.push(calendarArea.routes.shift(shift.id, dayOf(new Date(shift.startTime))));
  const afterChange = () => shifts.reload();

  return (
    <div className={styles.page}>
      <PageHeaderActions>
        {manager && (
          <Button size="s" variant="secondary" onClick={() => setSwap({ first: null })}>
            Обмен
          </Button>
        )}
        <Button size="s" onClick={() => setEditor({ shift: null, day: selected })}>
          Смена
        </Button>
      </PageHeaderActions>
      <header className={styles.header}>
        <div className={styles.monthNav}>
          <h2 className={styles.title}>{monthTitle(month)}</h2>
          <IconButton
            label="Предыдущий месяц"
            size="s"
            variant="secondary"
            icon={<IconChevronRight size={18} className={styles.flip} />}
            onClick={() => goMonth(addMonths(month, -1))}
          />
          <Button
            size="s"
            variant="secondary"
            onClick={() => {
              setMonth(monthOf(today));
              setSelected(today);
            }}
          >
            Сегодня
          </Button>
          <IconButton
            label="Следующий месяц"
            size="s"
            variant="secondary"
            icon={<IconChevronRight size={18} />}
            onClick={() => goMonth(addMonths(month, 1))}
          />
        </div>
        <Select
          label="Сотрудник"
          labelHidden
          className={styles.filter}
          value={filter}
          onValueChange={setFilter}
          options={[{ value: allEmployees, label: 'Все сотрудники' }, ...filterChoices]}
        />
      </header>
      {shifts.error && !loaded ? (
        <ErrorState title="Не удалось загрузить график" message={shifts.error} onRetry={shifts.reload} />
      ) : (
        <>
          <p className={cx(styles.muted, styles.monthLine)} data-testid="month-line" aria-busy={!loaded}>
            {loaded ? monthLine(month, byDay, grid.days) : 'Загрузка графика…'}
          </p>
          <div className={styles.layout}>
            <MonthGrid
              cells={cells}
              selected={selected}
              today={today}
              offDays={offDays}
              onSelect={setSelected}
            />
            <DayRail
              day={selected}
              today={today}
              shifts={byDay.get(selected) ?? []}
              carried={carriedInto(selected, byDay)}
              coverage={hourlyCoverage(selected, byDay)}
              manager={manager}
              canEdit={canEdit}
              onOpen={open}
              onEdit={(shift) => setEditor({ shift, day: dayOf(new Date(shift.startTime)) })}
              onAdd={() => setEditor({ shift: null, day: selected })}
              onSwap={() => setSwap({ first: null })}
            />
          </div>
        </>
      )}
      {editor && (
        <ShiftEditor
          opening={editor}
          today={today}
          shifts={loaded ?? []}
          employees={employees}
          myId={myId}
          manager={manager}
          onClose={() => setEditor(null)}
          onSaved={afterChange}
          onSwap={(shift) => {
            setEditor(null);
            setSwap({ first: shift });
          }}
        />
      )}
      {swap && (
        <ShiftSwapDialog
          first={swap.first}
          today={today}
          onClose={() => setSwap(null)}
          onSwapped={afterChange}
        />
      )}
    </div>
  );
}
