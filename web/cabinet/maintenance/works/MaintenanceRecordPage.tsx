// /cabinet/work/maintenance/view/?id=…&liftId=…&date=…&returnTo=…
import { useCallback, useState } from 'react';
import {
  useBreadcrumbs,
  usePageRouter,
  usePageTitle,
  useTabLocation,
  withQuery,
} from '../../../core/cabinet';
import { Button } from '../../../core/ui';
import { workTypeLabel } from '../shared/maintenanceKinds';
import { MaintenanceRecordView, recordPath, type RecordAddress } from './MaintenanceRecordView';
import styles from './works.module.css';

const hubPath = '/cabinet/work/';

/** Only cabinet addresses are followed back; anything else returns to the work hub. */
export function safeReturnTo(value: string | null): string {
  return value && value.startsWith('/cabinet/') ? value : hubPath;
}

export default function MaintenanceRecordPage() {
  const { query } = useTabLocation();
  const router = usePageRouter();
  const id = query.get('id') ?? '';
  const liftId = query.get('liftId');
  const date = query.get('date');
  const returnTo = query.get('returnTo');
  const back = safeReturnTo(returnTo);
  const [label, setLabel] = useState<string | null>(null);
  usePageTitle(`${label ?? 'Запись ТО'} — Кабинет`);
  useBreadcrumbs([{ label: 'Осмотры и ТО', href: back }, { label: label ?? 'Запись ТО' }]);
  const onAddress = useCallback(
    (address: RecordAddress) => router.replace(withQuery(recordPath, { ...address, returnTo })),
    [router, returnTo],
  );
  return (
    <div className={styles.page}>
      <div>
        <Button variant="link" onClick={() => router.push(back)}>
          ← Осмотры и ТО
        </Button>
      </div>
      <MaintenanceRecordView
        id={id}
        liftId={liftId}
        date={date}
        returnTo={withQuery(recordPath, { id, liftId, date, returnTo })}
        onAddress={onAddress}
        onLoaded={(record) => setLabel(record ? workTypeLabel(record.workType) : null)}
        missingAction={
          <Button variant="secondary" onClick={() => router.push(hubPath)}>
            К работам
          </Button>
        }
      />
    </div>
  );
}
