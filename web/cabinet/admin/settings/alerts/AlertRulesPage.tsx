// /cabinet/settings/notifications/: whether the company sends proactive alerts, about what, to whom,
// and how early and how readily.
import { useEffect, useState } from 'react';
import { roleLabel, useBreadcrumbs, useCapabilities, usePageTitle } from '../../../../core/cabinet';
import {
  Button,
  EmptyState,
  IconLock,
  InlineError,
  Select,
  Spinner,
  Switch,
  VisuallyHidden,
} from '../../../../core/ui';
import { companySettingsApi, type RoleOption } from '../notificationsApi';
import { SaveNoticeLine } from '../shared/SaveNoticeLine';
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
        <p className={styles.muted} role="status">
          <Spinner size="s" label={null} /> Загрузка правил оповещений…
        </p>
      </div>
    );
  if (settings.loadFailed || !settings.values)
    return (
      <div className={styles.page}>
        <InlineError message="Не удалось загрузить правила оповещений." />
        <div>
          <Button size="s" variant="secondary" onClick={settings.reload}>
            Повторить загрузку
          </Button>
        </div>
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
          onCheckedChange={(checked) =>
            settings.change('proactive_alerts_enabled', checked ? 'true' : 'false')
          }
        />
        <SaveNoticeLine notice={settings.notice} />
      </section>
      <section className={styles.section} data-off={!master || undefined} aria-labelledby="alerts-watch">
        <h2 id="alerts-watch" className={styles.subheading}>
          Что отслеживать
        </h2>
        <div className={`${styles.stack} ${styles.dimmable}`}>
          <Switch
            label="Нарушение SLA"
            description="Заявка близка к сроку или просрочена"
            checked={sla}
            disabled={off}
            onCheckedChange={(checked) => settings.change('alert_sla_enabled', checked ? 'true' : 'false')}
          />
          <Switch
            label="Аномалии на объекте"
            description="Резкий рост обращений к прошлому периоду"
            checked={isOn(v.alert_anomaly_enabled)}
            disabled={off}
            onCheckedChange={(checked) =>
              settings.change('alert_anomaly_enabled', checked ? 'true' : 'false')
            }
          />
        </div>
      </section>
      <section className={styles.section} data-off={!master || undefined} aria-labelledby="alerts-whom">
        <h2 id="alerts-whom" className={styles.subheading}>
          Кому отправлять
        </h2>
        <div className={`${styles.stack} ${styles.dimmable}`}>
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
        </div>
      </section>
      <section className={styles.section} data-off={!master || undefined} aria-labelledby="alerts-params">
        <h2 id="alerts-params" className={styles.subheading}>
          Параметры оповещений
        </h2>
        <div className={`${styles.stack} ${styles.dimmable}`}>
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
        </div>
      </section>
    </div>
  );
}
