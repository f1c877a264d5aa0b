import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../../../core/api';
import { commitDeletion } from './commitDeletion';

function deps(outcomes: Record<string, 'ok' | 404 | 500 | 409>, local: string[] = []) {
  return {
    isLocal: (id: string) => local.includes(id),
    discardLocal: vi.fn(),
    remove: vi.fn(async (id: string) => {
      const outcome = outcomes[id];
      if (outcome === 'ok') return;
      throw new ApiError(outcome, outcome === 409 ? 'Заявка изменилась.' : '');
    }),
  };
}

describe('commitDeletion', () => {
  it('keeps what the server deleted (a 404 too) and gives back only what failed, with its message', async () => {
    const d = deps({ a: 'ok', b: 404, c: 409, d: 500 }, ['local']);
    const result = await commitDeletion(['a', 'b', 'c', 'local', 'd'], d);
    expect(result.deleted.sort()).toEqual(['a', 'b', 'local']);
    expect(result.failed).toEqual(['c', 'd']);
    expect(result.error).toBe('Заявка изменилась.');
    expect(d.discardLocal).toHaveBeenCalledExactlyOnceWith('local');
    expect(d.remove).not.toHaveBeenCalledWith('local', expect.anything());
  });

  it('falls back to the fixed text, and sends with keepalive while the page unloads', async () => {
    const d = deps({ a: 500 });
    expect((await commitDeletion(['a'], d, true)).error).toBe('Не удалось удалить заявки.');
    expect(d.remove).toHaveBeenCalledWith('a', { keepalive: true });
    expect(await commitDeletion(['x'], deps({ x: 'ok' }))).toEqual({
      deleted: ['x'],
      failed: [],
      error: null,
    });
  });
});
