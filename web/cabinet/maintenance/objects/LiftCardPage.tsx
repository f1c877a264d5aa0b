// The lift card as a full page: /cabinet/objects/lift/?id=…&liftId=…&tab=…
import { useTabLocation } from '../../../core/cabinet';
import { ErrorState } from '../../../core/ui';
import { LiftDetails } from './LiftDetails';

export default function LiftCardPage() {
  const { query } = useTabLocation();
  const objectId = query.get('id');
  const liftId = query.get('liftId');
  if (!objectId || !liftId) return <ErrorState message="Лифт не найден." />;
  return <LiftDetails key={`${objectId}/${liftId}`} objectId={objectId} liftId={liftId} />;
}
