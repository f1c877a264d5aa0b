import * as RadixTabs from '@radix-ui/react-tabs';
import type { ReactNode } from 'react';
import { Counter } from './Badge';
import { cx } from './cx';
import styles from './Tabs.module.css';

export interface TabItem {
  value: string;
  label: ReactNode;
  /** A counter beside the label; hidden at zero. */
  count?: number;
  disabled?: boolean;
  /** The panel; tabs without panels work as a view switch. */
  content?: ReactNode;
}

export interface TabsProps {
  items: readonly TabItem[];
  value?: string;
  defaultValue?: string;
  onValueChange?(value: string): void;
  /** Names the tab list for assistive technology. */
  label: string;
  variant?: 'line' | 'segmented';
  className?: string;
}

/** Views of one subject, switched with the arrow keys as well as clicks. */
export function Tabs({
  items,
  value,
  defaultValue,
  onValueChange,
  label,
  variant = 'line',
  className,
}: TabsProps) {
  return (
    <RadixTabs.Root
      className={className}
      value={value}
      defaultValue={defaultValue ?? (value === undefined ? items[0]?.value : undefined)}
      onValueChange={onValueChange}
    >
      <RadixTabs.List
        aria-label={label}
        className={cx(styles.list, variant === 'segmented' && styles.segmented)}
      >
        {items.map((item) => (
          <RadixTabs.Trigger
            key={item.value}
            value={item.value}
            disabled={item.disabled}
            className={styles.trigger}
          >
            {item.label}
            {item.count !== undefined && <Counter count={item.count} tone="neutral" />}
          </RadixTabs.Trigger>
        ))}
      </RadixTabs.List>
      {items.map(
        (item) =>
          item.content !== undefined && (
            <RadixTabs.Content key={item.value} value={item.value} className={styles.panel}>
              {item.content}
            </RadixTabs.Content>
          ),
      )}
    </RadixTabs.Root>
  );
}
