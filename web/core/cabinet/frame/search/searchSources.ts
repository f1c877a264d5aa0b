// The groups the areas feed into the search, prepared once per account and rights state: the first
// time the search opens, each allowed provider prepares its finder (it may load its rows).
import type { AreaSearchProvider, SearchFinder } from '../../areas/types';
import { createStore } from '../../../store/createStore';

export type SourceState =
  { status: 'loading' } | { status: 'failed' } | { status: 'ready'; find: SearchFinder };

export function createSearchSources() {
  const store = createStore<{ key: string; byId: Record<string, SourceState> }>({ key: '', byId: {} });

  function prepareOne(provider: AreaSearchProvider, key: string) {
    const settle = (state: SourceState) => {
      if (store.getState().key !== key) return;
      store.setState(({ byId }) => ({ byId: { ...byId, [provider.id]: state } }));
    };
    settle({ status: 'loading' });
    try {
      Promise.resolve(provider.prepare()).then(
        (find) => settle({ status: 'ready', find }),
        () => settle({ status: 'failed' }),
      );
    } catch {
      settle({ status: 'failed' });
    }
  }

  return {
    store,
    /** Prepares the providers for this rights state, unless that was done already. */
    prepare(providers: readonly AreaSearchProvider[], key: string) {
      if (store.getState().key === key) return;
      store.setState({ key, byId: {} });
      for (const provider of providers) prepareOne(provider, key);
    },
    retry(provider: AreaSearchProvider) {
      prepareOne(provider, store.getState().key);
    },
  };
}

export type SearchSources = ReturnType<typeof createSearchSources>;
