// A list that renders only the rows in and near view, so 10,000 tickets cost what a screenful does.
// Rows are measured once shown (cards differ in height).
import { useVirtualizer } from '@tanstack/react-virtual';
import { useRef, type ReactNode } from 'react';
import styles from './workspace.module.css';

export interface VirtualListProps<R> {
  rows: readonly R[];
  rowKey(row: R): string;
  renderRow(row: R): ReactNode;
  /** The height guessed before a row is measured. */
  estimate(row: R): number;
  label: string;
}

export function VirtualList<R>({ rows, rowKey, renderRow, estimate, label }: VirtualListProps<R>) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => estimate(rows[index]),
    getItemKey: (index) => rowKey(rows[index]),
    overscan: 4,
    gap: 8,
  });
  return (
    <div ref={scroller} className={styles.scroller} data-testid="ticket-list">
      <div
        role="list"
        aria-label={label}
        className={styles.rows}
        style={{ height: virtualizer.getTotalSize() }}
      >
        {virtualizer.getVirtualItems().map((item) => (
          <div
            key={item.key}
            role="listitem"
            data-index={item.index}
            ref={virtualizer.measureElement}
            className={styles.row}
            style={{ transform: `translateY(${item.start}px)` }}
          >
            {renderRow(rows[item.index])}
          </div>
        ))}
      </div>
    </div>
  );
}
