// /cabinet/work/inspections/view/?id=…&returnTo=…
import { useState } from 'react';
import { useBreadcrumbs, usePageRouter, usePageTitle, useTabLocation } from '../../../core/cabinet';
import { Button, EmptyState } from '../../../core/ui';
import { InspectionDetails } from './InspectionDetails';
import styles from '../shared/journalList.module.css';

export const inspectionListPath = '/cabinet/work/inspections/';

/** Only cabinet addresses are followed back; anything else returns to the list. */
export function safeReturnTo(value: string | null): string {
  return value && value.startsWith('/cabinet/') ? value : inspectionListPath;
}

export default function InspectionViewPage() {
  const { query } = useTabLocation();
  const router = usePageRouter();
  const id = query.get('id') ?? '';
  const back = safeReturnTo(query.get('returnTo'));
  const [title, setTitle] = useState<string | null>(null);
  usePageTitle(title ? 'Осмотр — Кабинет' : 'Запись осмотра — Кабинет');
  useBreadcrumbs([{ label: 'Периодический осмотр', href: back }, { label: title ?? 'Осмотр' }]);
  const toList = (
    <Button variant="secondary" onClick={() => router.push(back)}>
      К журналу
    </Button>
  );
  return (
    <div className={styles.page}>
      <div>
        <Button variant="link" onClick={() => router.push(back)}>
          ← Периодический осмотр
        </Button>
      </div>
      {id ? (
        <InspectionDetails
          id={id}
          onMissing={toList}
          onLoaded={(record) => setTitle(record ? record.shortId || 'Осмотр' : null)}
        />
      ) : (
        <EmptyState
          title="Запись осмотра не найдена"
          text="Запись недоступна по этой ссылке."
          action={toList}
        />
      )}
    </div>
  );
}
