// The object card as a full page: /cabinet/objects/view/?id=…&tab=…
import { usePageRouter, useTabLocation } from '../../../core/cabinet';
import { cabinetRoutes } from '../../routes';
import { ErrorState } from '../../../core/ui';
import { ObjectDetails, objectTabOf, type ObjectTab } from './ObjectDetails';

export default function ObjectCardPage() {
  const { query } = useTabLocation();
  const router = usePageRouter();
  const id = query.get('id');
  if (!id) return <ErrorState message="Объект не найден." />;
  const setTab = (tab: ObjectTab) =>
    router.replace(tab === 'overview' ? cabinetRoutes.object(id) : `${cabinetRoutes.object(id)}&tab=${tab}`);
  return <ObjectDetails key={id} objectId={id} tab={objectTabOf(query.get('tab'))} onTabChange={setTab} />;
}
