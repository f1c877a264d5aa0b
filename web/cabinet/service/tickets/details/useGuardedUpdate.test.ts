import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../../../core/api';
import { ticket } from '../testFixtures';
import type { Ticket } from '../ticketRecord';
import type { TicketPatch } from '../ticketsApi';

// Every read and write waits until the test answers it.
type Pending<T> = { id: string; patch?: TicketPatch; answer(value: T): void; fail(error: unknown): void };
const reads: Pending<Ticket>[] = [];
const writes: Pending<Ticket>[] = [];
const pending = <T>(list: Pending<T>[], id: string, patch?: TicketPatch) =>
  new Promise<T>((answer, fail) => list.push({ id, patch, answer, fail }));
const local = new Set<string>();
const upserted: Ticket[] = [];

vi.mock('../ticketsApi', () => ({
  ticketsApi: {
    get: (id: string) => pending(reads, id),
    update: (id: string, patch: TicketPatch) => pending(writes, id, patch),
  },
}));
vi.mock('../ticketsRuntime', () => ({
  ticketStore: { isLocal: (id: string) => local.has(id), upsert: (t: Ticket) => upserted.push(t) },
}));

const { useGuardedUpdate, switchedText, waitForSaveText } = await import('./useGuardedUpdate');

afterEach(() => {
  reads.length = 0;
  writes.length = 0;
  upserted.length = 0;
  local.clear();
});

const archive = (fresh: Ticket): TicketPatch | { refusal: string } =>
  fresh.status === 'completed'
    ? { status: 'archived' }
    : { refusal: 'Архивирование недоступно. Обновите заявку.' };

function setup(id = 't1') {
  const adopted: Ticket[] = [];
  const hook = renderHook(({ id }) => useGuardedUpdate(id, (t) => adopted.push(t)), { initialProps: { id } });
  return { ...hook, adopted };
}

describe('guardedUpdate', () => {
  it('computes from a fresh copy and sends its updatedAt; the answer is stored and shown', async () => {
    const { result, adopted } = setup();
    let outcome: unknown;
    act(() => {
      void result.current
        .guardedUpdate(archive, 'Не удалось архивировать заявку.')
        .then((r) => (outcome = r));
    });
    expect(result.current.busy).toBe(true);
    const fresh = ticket('t1', '2026-12-16T09:00:00.000Z', { status: 'completed' });
    await act(async () => reads[0].answer(fresh));
    expect(writes[0].patch).toEqual({ status: 'archived', expectedUpdatedAt: '2026-12-16T09:00:00.000Z' });
    const saved = ticket('t1', '2026-12-16T09:01:00.000Z', { status: 'archived' });
    await act(async () => writes[0].answer(saved));
    expect(outcome).toEqual({ ok: true, ticket: saved });
    expect(upserted).toContain(saved);
    expect(adopted.at(-1)).toBe(saved);
    expect(result.current.busy).toBe(false);
  });

  it('refuses a second change while one runs, and any change of a local ticket', async () => {
    const { result } = setup();
    act(() => void result.current.guardedUpdate(archive, 'x'));
    await expect(result.current.guardedUpdate(archive, 'x')).resolves.toEqual({
      ok: false,
      message: waitForSaveText,
    });
    expect(reads).toHaveLength(1);

    local.add('t2');
    const other = setup('t2');
    await expect(other.result.current.guardedUpdate(archive, 'x')).resolves.toEqual({
      ok: false,
      message: waitForSaveText,
    });
  });

  it('sends nothing when the fresh copy moved on, or the screen opened another ticket meanwhile', async () => {
    const { result, rerender } = setup();
    let moved: unknown;
    act(() => void result.current.guardedUpdate(archive, 'x').then((r) => (moved = r)));
    await act(async () => reads[0].answer(ticket('t1', undefined, { status: 'archived' })));
    expect(moved).toEqual({ ok: false, message: 'Архивирование недоступно. Обновите заявку.' });

    let switched: unknown;
    act(() => void result.current.guardedUpdate(archive, 'x').then((r) => (switched = r)));
    rerender({ id: 't9' });
    await act(async () => reads[1].answer(ticket('t1', undefined, { status: 'completed' })));
    expect(switched).toEqual({ ok: false, message: switchedText });
    expect(writes).toHaveLength(0);
  });

  it("shows the Service API's refusal, and the action's own text when the request failed", async () => {
    const { result } = setup();
    const outcomes: unknown[] = [];
    const run = () =>
      act(
        () =>
          void result.current
            .guardedUpdate(archive, 'Не удалось архивировать заявку.')
            .then((r) => outcomes.push(r)),
      );
    const completed = ticket('t1', undefined, { status: 'completed' });
    run();
    await act(async () => reads[0].answer(completed));
    await act(async () =>
      writes[0].fail(
        new ApiError(409, 'Заявка изменилась. Обновите ее и повторите действие.', 'tickets/conflict'),
      ),
    );
    run();
    await act(async () => reads[1].answer(completed));
    await act(async () => writes[1].fail(new ApiError(503, 'Сервис недоступен')));
    expect(outcomes).toEqual([
      { ok: false, message: 'Заявка изменилась. Обновите ее и повторите действие.' },
      { ok: false, message: 'Не удалось архивировать заявку.' },
    ]);
  });
});
