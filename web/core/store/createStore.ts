// The one state mechanism of the client: a small observable record. Every client store
// (session, rights, tickets, chats, …) is built on it and read in views through `useStore`.

export type Listener = () => void;
export type PartialState<S> = Partial<S> | ((state: S) => Partial<S>);

/** What a view binding needs from any store: the current record and change notices. */
export interface ReadableStore<S> {
  getState(): S;
  subscribe(listener: Listener): () => void;
}

export interface Store<S> extends ReadableStore<S> {
  /** Merges the partial shallowly into a new record and notifies every subscriber. */
  setState(partial: PartialState<S>): void;
}

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<Listener>();

  return {
    getState: () => state,
    setState(partial) {
      const patch = typeof partial === 'function' ? partial(state) : partial;
      state = { ...state, ...patch };
      // A copy, so a listener that unsubscribes (or subscribes) while being notified changes nothing now.
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
