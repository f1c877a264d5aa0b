// The commit of a list deletion: what was deleted and what failed and must come back.
import { ApiError } from '../../../../core/api';

export const deleteFailedText = 'Не удалось удалить заявки.';

export interface DeletionDeps {
  isLocal(id: string): boolean;
  discardLocal(id: string): void;
  remove(id: string, options: { keepalive: boolean }): Promise<void>;
}

export interface DeletionResult {
  deleted: string[];
  failed: string[];
  /** The first failure's message, when any failed. */
  error: string | null;
}

/**
 * Drops local tickets from the outbox and deletes the others in parallel. A ticket the server no
 * longer has (404) counts as deleted: someone was quicker, and it must not come back.
 */
export async function commitDeletion(
  ids: readonly string[],
  deps: DeletionDeps,
  unloading = false,
): Promise<DeletionResult> {
  const deleted: string[] = [];
  const failed: string[] = [];
  let error: string | null = null;
  const remote = ids.filter((id) => {
    if (!deps.isLocal(id)) return true;
    deps.discardLocal(id);
    deleted.push(id);
    return false;
  });
  const results = await Promise.allSettled(remote.map((id) => deps.remove(id, { keepalive: unloading })));
  results.forEach((result, index) => {
    const id = remote[index];
    if (
      result.status === 'fulfilled' ||
      (result.reason instanceof ApiError && result.reason.status === 404)
    ) {
      deleted.push(id);
    } else {
      failed.push(id);
      if (error === null)
        error = result.reason instanceof Error && result.reason.message ? result.reason.message : '';
    }
  });
  return { deleted, failed, error: failed.length > 0 ? error || deleteFailedText : null };
}
