import { lazy, Suspense } from 'react';
import { loadNotificationCenter } from '../cabinet/admin/settings';
import { CabinetLayout } from '../core/cabinet/gate/CabinetLayout';
import { cabinetAreas } from './cabinetAreas';

// Tools and layers above every page load after the first page, in chunks of their own.
const CreateTicketLayer = lazy(() => import('../cabinet/service/tickets/form/CreateTicketLayer'));
const NotificationCenter = lazy(loadNotificationCenter);

const slots = {
  headerTools: (
    <Suspense fallback={null}>
      <NotificationCenter />
    </Suspense>
  ),
  layers: (
    <Suspense fallback={null}>
      <CreateTicketLayer />
    </Suspense>
  ),
};

// Every cabinet address loads this page; the workspace opens the address in its tab.
export default function CabinetPage() {
  return <CabinetLayout areas={cabinetAreas} slots={slots} />;
}
