import * as RadixDialog from '@radix-ui/react-dialog';
import type { ReactElement, ReactNode } from 'react';
import { cx } from './cx';
import { IconButton } from './IconButton';
import { IconClose } from './icons';
import styles from './Dialog.module.css';

export interface DialogProps {
  open?: boolean;
  defaultOpen?: boolean;
  onOpenChange?(open: boolean): void;
  /** The element that opens the dialog; focus returns to it on close. */
  trigger?: ReactElement;
  title: ReactNode;
  description?: ReactNode;
  /** A picture above the title, edge to edge. */
  media?: ReactNode;
  children?: ReactNode;
  /** Buttons along the bottom edge. */
  footer?: ReactNode;
  size?: 's' | 'm' | 'l';
  /** False for a dialog that must be answered: no close button, Escape and outside clicks do nothing. */
  dismissible?: boolean;
  closeLabel?: string;
  className?: string;
}

/** A modal window over the page; focus stays inside while open and goes back where it was on close. */
export function Dialog({
  open,
  defaultOpen,
  onOpenChange,
  trigger,
  title,
  description,
  media,
  children,
  footer,
  size = 'm',
  dismissible = true,
  closeLabel = 'Закрыть',
  className,
}: DialogProps) {
  const keepOpen = (event: Event) => {
    if (!dismissible) event.preventDefault();
  };
  return (
    <RadixDialog.Root open={open} defaultOpen={defaultOpen} onOpenChange={onOpenChange}>
      {trigger && <RadixDialog.Trigger asChild>{trigger}</RadixDialog.Trigger>}
      <RadixDialog.Portal>
        <RadixDialog.Overlay className={styles.overlay} />
        <RadixDialog.Content
          className={cx(styles.content, styles[size], className)}
          onEscapeKeyDown={keepOpen}
          onPointerDownOutside={keepOpen}
          onInteractOutside={keepOpen}
          // Without a description Radix would warn; an absent one is stated explicitly.
          {...(description ? {} : { 'aria-describedby': undefined })}
        >
          {media && <div className={styles.media}>{media}</div>}
          <div className={styles.header}>
            <div className={styles.headings}>
              <RadixDialog.Title className={styles.title}>{title}</RadixDialog.Title>
              {description && (
                <RadixDialog.Description className={styles.description}>
                  {description}
                </RadixDialog.Description>
              )}
            </div>
            {dismissible && (
              <RadixDialog.Close asChild>
                <IconButton
                  className={styles.close}
                  label={closeLabel}
                  tooltip={false}
                  icon={<IconClose size={18} />}
                  size="s"
                />
              </RadixDialog.Close>
            )}
          </div>
          <div className={styles.body}>{children}</div>
          {footer && <div className={styles.footer}>{footer}</div>}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

/** Wraps a footer button so that pressing it closes the dialog. */
export const DialogClose = RadixDialog.Close;
