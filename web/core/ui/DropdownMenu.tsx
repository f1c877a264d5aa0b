import * as RadixMenu from '@radix-ui/react-dropdown-menu';
import type { ReactElement, ReactNode } from 'react';
import { cx } from './cx';
import { IconCheck } from './icons';
import styles from './Menu.module.css';

export interface MenuAction {
  type?: 'item';
  label: ReactNode;
  onSelect?(): void;
  /** Makes the entry a link to this address. */
  href?: string;
  icon?: ReactNode;
  shortcut?: string;
  danger?: boolean;
  disabled?: boolean;
}
export interface MenuCheckbox {
  type: 'checkbox';
  label: ReactNode;
  checked: boolean;
  onCheckedChange(checked: boolean): void;
  disabled?: boolean;
}
export interface MenuRadioGroup {
  type: 'radio';
  value: string;
  onValueChange(value: string): void;
  options: ReadonlyArray<{ value: string; label: ReactNode; disabled?: boolean }>;
}
export type MenuEntry =
  MenuAction | MenuCheckbox | MenuRadioGroup | { type: 'separator' } | { type: 'label'; label: ReactNode };

export interface DropdownMenuProps {
  /** One button that opens the menu. */
  trigger: ReactElement;
  entries: readonly MenuEntry[];
  align?: 'start' | 'center' | 'end';
  side?: 'top' | 'right' | 'bottom' | 'left';
  open?: boolean;
  onOpenChange?(open: boolean): void;
  /** Names the menu for assistive technology. */
  label?: string;
  className?: string;
}

function Entry({ entry }: { entry: MenuEntry }) {
  switch (entry.type) {
    case 'separator':
      return <RadixMenu.Separator className={styles.separator} />;
    case 'label':
      return <RadixMenu.Label className={styles.groupLabel}>{entry.label}</RadixMenu.Label>;
    case 'checkbox':
      return (
        <RadixMenu.CheckboxItem
          className={styles.item}
          checked={entry.checked}
          onCheckedChange={entry.onCheckedChange}
          disabled={entry.disabled}
        >
          <span className={styles.itemLabel}>{entry.label}</span>
          <RadixMenu.ItemIndicator className={styles.indicator}>
            <IconCheck size={16} />
          </RadixMenu.ItemIndicator>
        </RadixMenu.CheckboxItem>
      );
    case 'radio':
      return (
        <RadixMenu.RadioGroup value={entry.value} onValueChange={entry.onValueChange}>
          {entry.options.map((option) => (
            <RadixMenu.RadioItem
              key={option.value}
              value={option.value}
              disabled={option.disabled}
              className={styles.item}
            >
              <span className={styles.itemLabel}>{option.label}</span>
              <RadixMenu.ItemIndicator className={styles.indicator}>
                <IconCheck size={16} />
              </RadixMenu.ItemIndicator>
            </RadixMenu.RadioItem>
          ))}
        </RadixMenu.RadioGroup>
      );
    default: {
      const body = (
        <>
          {entry.icon && <span className={styles.itemIcon}>{entry.icon}</span>}
          <span className={styles.itemLabel}>{entry.label}</span>
          {entry.shortcut && <span className={styles.shortcut}>{entry.shortcut}</span>}
        </>
      );
      return (
        <RadixMenu.Item
          className={cx(styles.item, entry.danger && styles.danger)}
          disabled={entry.disabled}
          onSelect={entry.onSelect}
          asChild={Boolean(entry.href)}
        >
          {entry.href ? <a href={entry.href}>{body}</a> : body}
        </RadixMenu.Item>
      );
    }
  }
}

/** A list of actions that opens from a button. */
export function DropdownMenu({
  trigger,
  entries,
  align = 'start',
  side = 'bottom',
  open,
  onOpenChange,
  label,
  className,
}: DropdownMenuProps) {
  return (
    <RadixMenu.Root open={open} onOpenChange={onOpenChange}>
      <RadixMenu.Trigger asChild>{trigger}</RadixMenu.Trigger>
      <RadixMenu.Portal>
        <RadixMenu.Content
          className={cx(styles.content, className)}
          align={align}
          side={side}
          sideOffset={6}
          collisionPadding={8}
          aria-label={label}
        >
          {entries.map((entry, index) => (
            <Entry key={index} entry={entry} />
          ))}
        </RadixMenu.Content>
      </RadixMenu.Portal>
    </RadixMenu.Root>
  );
}
