import * as RadixToast from '@radix-ui/react-toast';
import { useRef, useSyncExternalStore, type ReactNode } from 'react';
import { Button } from './Button';
import { cx } from './cx';
import { IconButton } from './IconButton';
import { IconAlertCircle, IconCheckCircle, IconClose, IconInfo } from './icons';
import { defaultToastDuration, toastStore, type ToastRecord, type ToastTone } from './toast';
import styles from './Toast.module.css';

const toneIcons: Record<ToastTone, ReactNode> = {
  neutral: null,
  success: <IconCheckCircle size={20} />,
  danger: <IconAlertCircle size={20} />,
  info: <IconInfo size={20} />,
};

function ToastItem({ record }: { record: ToastRecord }) {
  const acted = useRef(false);
  const tone = record.tone ?? 'neutral';
  const icon = toneIcons[tone];
  return (
    <RadixToast.Root
      className={cx(styles.toast, styles[tone])}
      duration={record.duration ?? defaultToastDuration}
      type={tone === 'danger' ? 'foreground' : 'background'}
      onOpenChange={(open) => {
        if (!open) toastStore.close(record.id, acted.current ? 'action' : 'dismissed');
      }}
    >
      {icon && <span className={styles.icon}>{icon}</span>}
      <div className={styles.body}>
        {record.title && <RadixToast.Title className={styles.title}>{record.title}</RadixToast.Title>}
        <RadixToast.Description className={styles.text}>{record.text}</RadixToast.Description>
      </div>
      <div className={styles.actions}>
        {record.action && (
          <RadixToast.Action altText={record.action.altText ?? record.action.label} asChild>
            <Button
              variant="ghost"
              size="s"
              className={styles.action}
              onClick={() => {
                acted.current = true;
                record.action?.onClick();
              }}
            >
              {record.action.label}
            </Button>
          </RadixToast.Action>
        )}
        <RadixToast.Close asChild>
          <IconButton label="Закрыть" tooltip={false} size="s" icon={<IconClose size={16} />} />
        </RadixToast.Close>
      </div>
    </RadixToast.Root>
  );
}

/** Mount once near the root of a page: renders the notices of toast.show(). */
export function ToastProvider({ children }: { children?: ReactNode }) {
  const records = useSyncExternalStore(toastStore.subscribe, toastStore.snapshot, toastStore.snapshot);
  return (
    <RadixToast.Provider label="Уведомление" swipeDirection="right">
      {children}
      {records.map((record) => (
        <ToastItem key={record.id} record={record} />
      ))}
      <RadixToast.Viewport className={styles.viewport} label="Уведомления ({hotkey})" />
    </RadixToast.Provider>
  );
}
