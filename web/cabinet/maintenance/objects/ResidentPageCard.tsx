// The lift's page for residents, opened from its QR code: on or off, and its address to copy.
import { useEffect, useRef, useState } from 'react';
import { buildSettings } from '../../../core/config/buildSettings';
import { Button, InlineError, Switch } from '../../../core/ui';
import { objectsApi, type PortalState } from './objectsApi';
import { useLoad } from '../shared/useLoad';
import styles from './registry.module.css';

const copiedFor = 1600;

function withoutScheme(url: string): string {
  return url.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
}

export function residentPageUrl(origin: string, token: string): string {
  return `${origin.replace(/\/+$/, '')}/l/?t=${encodeURIComponent(token)}`;
}

export function ResidentPageCard({ liftId, canChange }: { liftId: string; canChange: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <section className={styles.card} aria-label="Страница для жителей">
      <div className={styles.sectionHead}>
        <h3 className={styles.sectionTitle}>Страница для жителей</h3>
        <Button variant="ghost" size="s" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? 'Свернуть' : 'Показать'}
        </Button>
      </div>
      {open && <ResidentPage liftId={liftId} canChange={canChange} />}
    </section>
  );
}

function ResidentPage({ liftId, canChange }: { liftId: string; canChange: boolean }) {
  const portal = useLoad<PortalState>(
    liftId,
    () => objectsApi.liftPortal(liftId),
    'Не удалось загрузить страницу для жителей.',
  );
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const loadFailed = portal.error !== null && !portal.data;

  const toggle = async (enabled: boolean) => {
    setSaving(true);
    setError(null);
    try {
      const next = await objectsApi.setLiftPortal(liftId, enabled);
      portal.setData(() => next);
    } catch {
      setError('Не удалось изменить доступ. Повторите.');
    } finally {
      setSaving(false);
    }
  };

  const data = portal.data;
  const pageUrl =
    data?.enabled && data.token
      ? residentPageUrl(buildSettings.publicWebOrigin || window.location.origin, data.token)
      : null;
  return (
    <div className={styles.form}>
      <Switch
        label="Доступ по QR-коду"
        checked={data?.enabled ?? false}
        disabled={!canChange || portal.loading || saving || loadFailed}
        onCheckedChange={(checked) => void toggle(checked)}
      />
      {loadFailed && (
        <InlineError message="Не удалось загрузить страницу для жителей." onRetry={portal.reload} />
      )}
      {error && <InlineError message={error} />}
      {pageUrl && <CopyLine label="Адрес страницы" value={pageUrl} />}
      {data?.enabled && data.telegram_url && (
        <CopyLine label="Ссылка в мессенджере" value={data.telegram_url} />
      )}
    </div>
  );
}

function CopyLine({ label, value }: { label: string; value: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(value);
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), copiedFor);
    } catch {
      // no clipboard here: the address stays on screen to copy by hand
    }
  };
  return (
    <div className={styles.fact}>
      <span className={styles.rowMain}>
        <span className={styles.rowText}>{label}</span>
        <span className={styles.rowTitle}>{withoutScheme(value)}</span>
      </span>
      <Button variant="secondary" size="s" onClick={() => void copy()}>
        {copied ? 'Скопировано' : 'Копировать'}
      </Button>
    </div>
  );
}
