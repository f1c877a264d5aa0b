// /cabinet/maintenance/view/ keeps old links working: it forwards to the record view with the same
// query, coming back to the journal unless the link says otherwise.
import { useEffect } from 'react';
import { usePageRouter, useTabLocation } from '../../../core/cabinet';
import { Skeleton } from '../../../core/ui';

const recordPath = '/cabinet/work/maintenance/view/';
const journalPath = '/cabinet/maintenance/journal/';

export function forwardAddress(query: URLSearchParams): string {
  const params = new URLSearchParams(query);
  if (!params.get('returnTo')) params.set('returnTo', journalPath);
  return `${recordPath}?${params.toString()}`;
}

export default function MaintenanceViewPage() {
  const { query } = useTabLocation();
  const router = usePageRouter();
  const target = forwardAddress(query);
  useEffect(() => {
    router.replace(target);
  }, [router, target]);
  return <Skeleton lines={4} />;
}
