// The bar of a list in selection mode: select all or none, the count, the list's actions and "Готово".
import type { ReactNode } from 'react';
import { Button } from '../ui';
import styles from './journals.module.css';

export interface SelectionBarProps {
  selected: number;
  total: number;
  onSelectAll(all: boolean): void;
  onDone(): void;
  /** The list's own actions, e.g. "Выполнено" or "Удалить". */
  children?: ReactNode;
}

export function SelectionBar({ selected, total, onSelectAll, onDone, children }: SelectionBarProps) {
  const all = total > 0 && selected >= total;
  return (
    <div className={styles.selectionBar} role="toolbar" aria-label="Выбранные записи">
      <Button variant="ghost" size="s" onClick={() => onSelectAll(!all)}>
        {all ? 'Снять все' : 'Выбрать все'}
      </Button>
      <span className={styles.selectedCount}>Выбрано: {selected}</span>
      <span className={styles.barActions}>{children}</span>
      <Button variant="secondary" size="s" onClick={onDone}>
        Готово
      </Button>
    </div>
  );
}
