import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ticket } from '../testFixtures';
import type { Ticket } from '../ticketRecord';
import { createProposedQueue, queuePollMs } from './proposedQueue';

/** A queue whose loads are answered by hand, in any order. */
function setup() {
  const answers: { resolve(list: Ticket[]): void; reject(error: Error): void }[] = [];
  const listeners = { session: [] as (() => void)[], changed: [] as (() => void)[] };
  let visible = true;
  const load = vi.fn(() => new Promise<Ticket[]>((resolve, reject) => answers.push({ resolve, reject })));
  const queue = createProposedQueue({
    load,
    onSessionChanged: (l) => (listeners.session.push(l), () => {}),
    onTicketsChanged: (l) => (listeners.changed.push(l), () => {}),
    onConnection: () => () => {},
    onWake: () => () => {},
    isVisible: () => visible,
    onVisible: () => () => {},
  });
  const answer = async (index: number, list: Ticket[]) => {
    answers[index].resolve(list);
    await vi.advanceTimersByTimeAsync(0);
  };
  const ids = () => queue.getState().tickets.map((t) => t.id);
  return { queue, load, answers, answer, ids, listeners, hide: (v: boolean) => (visible = !v) };
}

describe('proposedQueue', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('loads only while used, never two at once, and once more after a load asked for meanwhile', async () => {
    const q = setup();
    expect(q.load).not.toHaveBeenCalled();
    const stop = q.queue.use();
    expect(q.load).toHaveBeenCalledTimes(1);
    q.queue.retry();
    q.listeners.changed.forEach((l) => l());
    await vi.advanceTimersByTimeAsync(400);
    expect(q.load).toHaveBeenCalledTimes(1);
    await q.answer(0, [ticket('a')]);
    expect(q.load).toHaveBeenCalledTimes(2);
    await q.answer(1, [ticket('a'), ticket('b')]);
    expect(q.ids()).toEqual(['a', 'b']);

    // Polls while visible, not while hidden, and not at all once nobody uses it.
    await vi.advanceTimersByTimeAsync(queuePollMs);
    expect(q.load).toHaveBeenCalledTimes(3);
    await q.answer(2, [ticket('a')]);
    q.hide(true);
    await vi.advanceTimersByTimeAsync(queuePollMs);
    expect(q.load).toHaveBeenCalledTimes(3);
    q.hide(false);
    stop();
    await vi.advanceTimersByTimeAsync(queuePollMs * 2);
    expect(q.load).toHaveBeenCalledTimes(3);
  });

  it('keeps hidden ids out of every answer until the server stops returning them; restore puts one on top', async () => {
    const q = setup();
    q.queue.use();
    await q.answer(0, [ticket('a'), ticket('b'), ticket('c')]);
    q.queue.hide(['a', 'b']);
    expect(q.ids()).toEqual(['c']);

    q.queue.retry();
    await q.answer(1, [ticket('a'), ticket('b'), ticket('c')]);
    expect(q.ids()).toEqual(['c']);
    // "a" was approved: gone from the answer, so it is forgotten and would show if it came back.
    q.queue.retry();
    await q.answer(2, [ticket('b'), ticket('c')]);
    q.queue.retry();
    await q.answer(3, [ticket('a'), ticket('b'), ticket('c')]);
    expect(q.ids()).toEqual(['a', 'c']);

    // "b"'s rejection failed.
    q.queue.restore(ticket('b'));
    expect(q.ids()).toEqual(['b', 'a', 'c']);
  });

  it('keeps the last list on failure and drops an answer that arrives after a session change', async () => {
    const q = setup();
    q.queue.use();
    await q.answer(0, [ticket('a')]);
    q.queue.retry();
    q.answers[1].reject(new Error(''));
    await vi.advanceTimersByTimeAsync(0);
    expect(q.queue.getState()).toMatchObject({ error: 'Не удалось загрузить очередь.', ready: true });
    expect(q.ids()).toEqual(['a']);

    q.queue.retry();
    q.listeners.session.forEach((l) => l());
    expect(q.queue.getState()).toMatchObject({ ready: false, tickets: [], error: '' });
    // The new account's load waits for the old one, whose answer is thrown away.
    expect(q.load).toHaveBeenCalledTimes(3);
    await q.answer(2, [ticket('old')]);
    expect(q.ids()).toEqual([]);
    expect(q.load).toHaveBeenCalledTimes(4);
    await q.answer(3, [ticket('new')]);
    expect(q.ids()).toEqual(['new']);
  });
});
