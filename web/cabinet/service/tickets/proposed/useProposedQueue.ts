// A screen's use of the proposed queue: only while `enabled` (the person may see the queue).
import { useEffect } from 'react';
import { shallowEqual, useStore } from '../../../../core/store/useStore';
import type { ProposedQueueState } from './proposedQueue';
import { proposedQueue } from './proposedRuntime';

const select = (s: ProposedQueueState) => s;

export function useProposedQueue(enabled: boolean): ProposedQueueState & { retry: () => void } {
  useEffect(() => (enabled ? proposedQueue.use() : undefined), [enabled]);
  const state = useStore(proposedQueue, select, shallowEqual);
  return { ...state, retry: proposedQueue.retry };
}
