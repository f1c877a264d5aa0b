// /cabinet/settings/notifications/: whether the company sends proactive alerts, about what, to whom,
// and how early and how readily.
import { useEffect, useState, type ReactNode } from 'react';
import { roleLabel, useBreadcrumbs, useCapabilities, usePageTitle } from '../../../../core/cabinet';
import { EmptyState, IconLock, Select, Switch, VisuallyHidden } from '../../../../core/ui';
import { companySettingsApi, type RoleOption } from '../notificationsApi';
import { SaveNoticeLine } from '../shared/SaveNoticeLine';
import { SettingsLoadFailed, SettingsLoading } from '../shared/SettingsLoadState';
import { useSavedSettings } from '../shared/useSavedSettings';
import {
  defaultRecipientRoles,
  isOn,
  readAlertSettings,
  savedText,
  selectedRoles,
  sensitivity,
  sensitivityChoices,
  warnLabel,
  warnMinuteChoices,
  warnMinutes,
  type AlertSettings,
} from './alertRules';
import styles from '../settings.module.css';

export default function AlertRulesPage() {
  usePageTitle('Правила оповещений — Кабинет');
  useBreadcrumbs([{ label: 'Настройки', href: '/cabinet/settings/' }, { label: 'Правила оповещений' }]);
  const refused = useCapabilities((s) => s.ready && !s.perms.includes('org.manage'));
  if (refused)
    return (
      <div className={styles.page}>
        <EmptyState
          icon={<IconLock size={24} />}
          title="Недостаточно прав"
          text="Для настройки оповещений требуется право «Настраивать компанию»."
        />
      </div>
    );
  return <AlertRules />;
}

const fallbackRoles: RoleOption[] = defaultRecipientRoles.map((slug) => ({
  slug,
  name: roleLabel(slug),
  kind: 'staff',
}));

function AlertRules() {
  const settings = useSavedSettings<AlertSettings>({
    load: async () => readAlertSettings(await companySettingsApi.get()),
    save: (key, value) => companySettingsApi.set(key, value),
    savedText,
    noticeMs: 3000,
  });
  const [roles, setRoles] = useState<RoleOption[]>(fallbackRoles);
  useEffect(() => {
    let current = true;
    companySettingsApi
      .roleOptions()
      .then((options) => {
        if (current) setRoles(options.filter((r) => r.kind === 'staff'));
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, []);

  if (settings.loading)
    return (
      <div className={styles.page}>
        <SettingsLoading text="Загрузка правил оповещений…" />
      </div>
    );
  if (settings.loadFailed || !settings.values)
    return (
      <div className={styles.page}>
        <SettingsLoadFailed text="Не удалось загрузить правила оповещений." onRetry={settings.reload} />
      </div>
    );

  const v = settings.values;
  const master = isOn(v.proactive_alerts_enabled);
  const sla = isOn(v.alert_sla_enabled);
  const chosen = selectedRoles(v.alert_roles);
  const busy = settings.saving !== null;
  const off = !master || busy;
  const toggleRole = (slug: string, on: boolean) => {
    const next = on ? [...chosen.filter((s) => s !== slug), slug] : chosen.filter((s) => s !== slug);
    settings.change('alert_roles', next.join(','));
  };

  return (
    <div className={styles.page}>
      <section className={styles.section}>
        <Switch
          label="Упреждающие оповещения"
          description={
            master
              ? 'Включены. Оповещения отправляются выбранным получателям'
              : 'Выключены. Оповещения не отправляются'
          }
          checked={master}
          disabled={busy}
          onCheckedChange={(checked) => settings.change('proactive_alerts_enabled', flag(checked))}
        />
        <SaveNoticeLine notice={settings.notice} />
      </section>
      <RuleSection id="alerts-watch" title="Что отслеживать" off={!master}>
        <Switch
          label="Нарушение SLA"
          description="Заявка близка к сроку или просрочена"
          checked={sla}
          disabled={off}
          onCheckedChange={(checked) => settings.change('alert_sla_enabled', flag(checked))}
        />
        <Switch
          label="Аномалии на объекте"
          description="Резкий рост обращений к прошлому периоду"
          checked={isOn(v.alert_anomaly_enabled)}
          disabled={off}
          onCheckedChange={(checked) => settings.change('alert_anomaly_enabled', flag(checked))}
        />
      </RuleSection>
      <RuleSection id="alerts-whom" title="Кому отправлять" off={!master}>
        {roles.map((role) => (
          <Switch
            key={role.slug}
            label={
              <>
                <VisuallyHidden>Оповещения для роли: </VisuallyHidden>
                {role.name}
              </>
            }
            checked={chosen.includes(role.slug)}
            disabled={off}
            onCheckedChange={(checked) => toggleRole(role.slug, checked)}
          />
        ))}
        <p className={styles.muted}>
          {chosen.length > 0
            ? 'Уведомление получат сотрудники выбранных ролей.'
            : 'Роли не выбраны — оповещения получают все, кто назначает заявки.'}
        </p>
      </RuleSection>
      <RuleSection id="alerts-params" title="Параметры оповещений" off={!master}>
        <Select
          label="Предупреждать заранее"
          hint="До срока SLA"
          className={styles.select}
          value={String(warnMinutes(v.alert_warn_minutes))}
          disabled={off || !sla}
          options={warnMinuteChoices.map((m) => ({ value: String(m), label: warnLabel(m) }))}
          onValueChange={(value) => settings.change('alert_warn_minutes', value)}
        />
        <Select
          label="Чувствительность аномалий"
          hint="Выше — раньше и чаще"
          className={styles.select}
          value={sensitivity(v.alert_sensitivity)}
          disabled={off}
          options={sensitivityChoices}
          onValueChange={(value) => settings.change('alert_sensitivity', value)}
        />
      </RuleSection>
    </div>
  );
}

/** A group of rules, dimmed while alerts are off. */
function RuleSection({
  id,
  title,
  off,
  children,
}: {
  id: string;
  title: string;
  off: boolean;
  children: ReactNode;
}) {
  return (
    <section className={styles.section} data-off={off || undefined} aria-labelledby={id}>
      <h2 id={id} className={styles.subheading}>
        {title}
      </h2>
      <div className={`${styles.stack} ${styles.dimmable}`}>{children}</div>
    </section>
  );
}

const flag = (on: boolean) => (on ? 'true' : 'false');
