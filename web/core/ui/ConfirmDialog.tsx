import * as RadixAlertDialog from '@radix-ui/react-alert-dialog';
import { useState, type ReactElement, type ReactNode } from 'react';
import { Button } from './Button';
import { cx } from './cx';
import { InlineError } from './ErrorState';
import styles from './Dialog.module.css';

export interface ConfirmDialogProps {
  open?: boolean;
  onOpenChange?(open: boolean): void;
  trigger?: ReactElement;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  confirmLabel?: string;
  /** Read to assistive technology while the action runs. */
  confirmingLabel?: string;
  cancelLabel?: string;
  tone?: 'primary' | 'danger';
  /**
   * The confirmed action. While its promise runs the buttons wait; when it fails, its message is
   * shown and the dialog stays open so the person can try again or cancel.
   */
  onConfirm(): void | Promise<unknown>;
}

const fallbackError = 'Не удалось выполнить действие. Повторите позже.';

/** Asks before an action that matters; the safe answer holds the focus first. */
export function ConfirmDialog({
  open: openProp,
  onOpenChange,
  trigger,
  title,
  description,
  children,
  confirmLabel = 'Подтвердить',
  confirmingLabel = 'Выполняется…',
  cancelLabel = 'Отмена',
  tone = 'primary',
  onConfirm,
}: ConfirmDialogProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const open = openProp ?? ownOpen;

  const setOpen = (next: boolean) => {
    if (busy && !next) return;
    if (next) setError(null);
    setOwnOpen(next);
    onOpenChange?.(next);
  };

  const confirm = async () => {
    setError(null);
    setBusy(true);
    try {
      await onConfirm();
      setBusy(false);
      setOwnOpen(false);
      onOpenChange?.(false);
    } catch (failure) {
      setBusy(false);
      const message = failure instanceof Error ? failure.message : '';
      setError(message || fallbackError);
    }
  };

  return (
    <RadixAlertDialog.Root open={open} onOpenChange={setOpen}>
      {trigger && <RadixAlertDialog.Trigger asChild>{trigger}</RadixAlertDialog.Trigger>}
      <RadixAlertDialog.Portal>
        <RadixAlertDialog.Overlay className={styles.overlay} />
        <RadixAlertDialog.Content
          className={cx(styles.content, styles.s)}
          {...(description ? {} : { 'aria-describedby': undefined })}
        >
          <div className={styles.header}>
            <div className={styles.headings}>
              <RadixAlertDialog.Title className={styles.title}>{title}</RadixAlertDialog.Title>
              {description && (
                <RadixAlertDialog.Description className={styles.description}>
                  {description}
                </RadixAlertDialog.Description>
              )}
            </div>
          </div>
          <div className={styles.body}>
            {children}
            {error && <InlineError message={error} />}
          </div>
          <div className={styles.footer}>
            <RadixAlertDialog.Cancel asChild>
              <Button variant="secondary" disabled={busy}>
                {cancelLabel}
              </Button>
            </RadixAlertDialog.Cancel>
            <Button variant={tone} loading={busy} loadingLabel={confirmingLabel} onClick={confirm}>
              {confirmLabel}
            </Button>
          </div>
        </RadixAlertDialog.Content>
      </RadixAlertDialog.Portal>
    </RadixAlertDialog.Root>
  );
}
