// The cabinet's search ("Поиск по кабинету"): the sections, and the groups the areas feed.
import { useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import { useStore } from '../../../store/useStore';
import { Button, Dialog } from '../../../ui';
import { canNavIn, type CapabilitiesState } from '../../access/capabilitiesStore';
import { useCapabilities } from '../../access/useCapabilities';
import { useAreas } from '../../areas/AreasContext';
import type { AreaSearchProvider, SearchHit } from '../../areas/types';
import { useWorkspaceController } from '../../workspace/CabinetWorkspace';
import { matchSections, searchSections, type SectionEntry } from './searchSections';
import type { SearchSources } from './searchSources';
import styles from './GlobalSearch.module.css';

const rightsState = (state: CapabilitiesState) => state;

interface Choice {
  id: string;
  label: string;
  detail?: string;
  href: string;
  run?: () => void;
}

export function GlobalSearch({
  open,
  onOpenChange,
  sources,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  sources: SearchSources;
}) {
  const areas = useAreas();
  const controller = useWorkspaceController();
  const rights = useCapabilities(rightsState);
  const [text, setText] = useState('');
  const query = text.trim().toLowerCase();
  const providers = areas.searchProviders.filter((p) => !p.right || canNavIn(rights, p.right));
  const rightsKey = `${rights.ready ? 'ready' : 'hint'}|${(rights.ready ? rights.perms : (rights.hint ?? ['*'])).join(',')}`;
  const states = useStore(sources.store, (s) => s.byId);

  useEffect(() => {
    if (open) sources.prepare(providers, rightsKey);
    // The providers follow the rights, which rightsKey names.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, rightsKey, sources]);

  const sections = useMemo(
    () =>
      matchSections(
        searchSections(areas, (right) => canNavIn(rights, right)),
        query,
      ),
    [areas, rights, query],
  );

  const groups: { provider: AreaSearchProvider; hits: readonly SearchHit[] }[] = query
    ? providers.map((provider) => {
        const state = states[provider.id];
        return {
          provider,
          hits: state?.status === 'ready' ? state.find(query).slice(0, provider.limit) : [],
        };
      })
    : [];
  const choices: Choice[] = [...sections, ...groups.flatMap((g) => g.hits)];

  const choose = (choice: Choice | SectionEntry) => {
    onOpenChange(false);
    setText('');
    if (choice.run) choice.run();
    else controller.open(choice.href);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && choices[0]) {
      event.preventDefault();
      choose(choices[0]);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) setText('');
        onOpenChange(next);
      }}
      title="Поиск по кабинету"
      size="m"
    >
      <input
        className={styles.input}
        type="search"
        aria-label="Поиск по кабинету"
        placeholder="Разделы, заявки, объекты…"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
        autoFocus
      />
      <div className={styles.results}>
        {sections.length > 0 && <ResultGroup title="Разделы" items={sections} onChoose={choose} />}
        {providers.map((provider) => {
          const state = states[provider.id];
          const hits = groups.find((g) => g.provider.id === provider.id)?.hits ?? [];
          if (state?.status === 'loading')
            return (
              <p key={provider.id} className={styles.note} role="status">
                {provider.loadingText ?? 'Загрузка…'}
              </p>
            );
          if (state?.status === 'failed')
            return (
              <p key={provider.id} className={styles.note} role="alert">
                {provider.failedText ?? 'Не удалось загрузить. '}
                <Button variant="link" size="s" onClick={() => sources.retry(provider)}>
                  Повторить загрузку
                </Button>
              </p>
            );
          return hits.length > 0 ? (
            <ResultGroup key={provider.id} title={provider.group} items={hits} onChoose={choose} />
          ) : null;
        })}
        {query && choices.length === 0 && <p className={styles.note}>Ничего не найдено</p>}
      </div>
    </Dialog>
  );
}

function ResultGroup({
  title,
  items,
  onChoose,
}: {
  title: string;
  items: readonly Choice[];
  onChoose(choice: Choice): void;
}) {
  return (
    <section className={styles.group} aria-label={title}>
      <h3 className={styles.groupTitle}>{title}</h3>
      <ul className={styles.list}>
        {items.map((item) => (
          <li key={item.id}>
            <button type="button" className={styles.item} onClick={() => onChoose(item)}>
              <span className={styles.label}>{item.label}</span>
              {item.detail && <span className={styles.detail}>{item.detail}</span>}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
