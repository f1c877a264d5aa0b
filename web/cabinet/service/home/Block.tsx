// The frame of one home block: its title, and the source's loading, failed and stale states.
import type { ReactNode } from 'react';
import { Button, Skeleton } from '../../../core/ui';
import type { SourceState } from './useSource';
import styles from './home.module.css';

export function Block<T>({
  title,
  aside,
  state,
  label,
  children,
}: {
  title: string;
  aside?: ReactNode;
  state: SourceState<T>;
  label?: string;
  children: (data: T) => ReactNode;
}) {
  return (
    // data-state lets tests and the page benchmark tell a settled block from one still loading.
    <section className={styles.block} aria-label={label ?? title} data-state={state.status}>
      <header className={styles.blockHead}>
        <h2>{title}</h2>
        {state.status === 'ready' && aside}
      </header>
      {state.status === 'loading' && <Skeleton shape="text" lines={3} />}
      {state.status === 'error' && <Failed text="Не удалось загрузить данные" retry={state.retry} />}
      {state.status === 'ready' && (
        <>
          {state.refreshError && <Failed text="Данные не обновлены" retry={state.retry} />}
          {children(state.data)}
        </>
      )}
    </section>
  );
}

export function Failed({ text, retry, detail }: { text: string; retry: () => void; detail?: string }) {
  return (
    <div className={styles.failed} role="alert">
      <span>
        {text}
        {detail && <> {detail}</>}
      </span>
      <Button size="s" variant="secondary" onClick={retry}>
        Повторить
      </Button>
    </div>
  );
}
