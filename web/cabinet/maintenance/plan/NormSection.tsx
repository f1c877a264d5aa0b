// The norm of visits: lifts a day, working days, the plan day and notifications; saved at once.
import { Checkbox, Select, Switch } from '../../../core/ui';
import type { PlanSettings } from '../shared/planRecords';
import { monthNamesIn, weekdayShort } from '../../../core/dates';
import { normHint, workingDayCount } from './setupModel';
import type { SettingsChange } from './settingsSaves';
import styles from './plan.module.css';

export interface NormSectionProps {
  settings: PlanSettings;
  period: string;
  nonWorking: ReadonlySet<string>;
  onChange(change: SettingsChange): void;
}

const perDayChoices = Array.from({ length: 10 }, (_, i) => ({ value: String(i + 1), label: String(i + 1) }));

export function NormSection({ settings, period, nonWorking, onChange }: NormSectionProps) {
  const workdays = settings.workdays ?? [];
  const days = workingDayCount(period, workdays, nonWorking);
  const monthIn = monthNamesIn[Number(period.slice(5, 7)) - 1];
  const maxPlanDay = settings.maxPlanDay ?? 28;
  const planDays = Array.from({ length: maxPlanDay }, (_, i) => ({
    value: String(i + 1),
    label: `${i + 1}-го`,
  }));
  const toggle = (day: number, on: boolean) => {
    const next = on
      ? [...new Set([...workdays, day])].sort((a, b) => a - b)
      : workdays.filter((d) => d !== day);
    if (next.length > 0) onChange({ workdays: next });
  };
  return (
    <div className={styles.fields}>
      <p className={styles.muted}>
        Рабочие дни и дневная норма определяют распределение выездов. Изменения сохраняются сразу. Даты
        расставляются действием «Составить план».
      </p>
      <Select
        label="Лифтов в день на механика"
        options={perDayChoices}
        value={String(settings.liftsPerDay)}
        onValueChange={(value) => onChange({ liftsPerDay: Number(value) })}
        hint={normHint(monthIn, days, settings.liftsPerDay)}
      />
      <fieldset className={styles.fields}>
        <legend>Рабочие дни</legend>
        <div className={styles.days}>
          {weekdayShort.map((name, index) => {
            const day = index + 1;
            const checked = workdays.includes(day);
            return (
              <Checkbox
                key={day}
                label={name}
                checked={checked}
                disabled={checked && workdays.length === 1}
                onCheckedChange={(value) => toggle(day, value === true)}
              />
            );
          })}
        </div>
      </fieldset>
      <Select
        label="План следующего месяца"
        options={planDays}
        value={String(settings.planDay)}
        onValueChange={(value) => onChange({ planDay: Number(value) })}
        hint="В этот день механики получают план на следующий месяц"
      />
      <Switch
        label="Уведомления механикам"
        checked={settings.pushEnabled}
        onCheckedChange={(value) => onChange({ pushEnabled: value })}
      />
    </div>
  );
}
