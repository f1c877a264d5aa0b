import { lazy, Suspense } from 'react';
import { loadNotificationCenter } from '../cabinet/admin/settings';
import { CabinetLayout } from '../core/cabinet/gate/CabinetLayout';
import { cabinetAreas } from './cabinetAreas';

const NotificationCenter = lazy(loadNotificationCenter);

const headerTools = (
  <Suspense fallback={null}>
    <NotificationCenter />
  </Suspense>
);

// Every cabinet address loads this page; the workspace opens the address in its tab.
export default function CabinetPage() {
  return <CabinetLayout areas={cabinetAreas} slots={{ headerTools }} />;
}
