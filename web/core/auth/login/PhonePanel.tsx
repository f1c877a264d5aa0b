// The panel beside the form: sign in by scanning a QR code with the Velmo application on a phone.
import {
  Button,
  IconAlertCircle,
  IconRefresh,
  IconScan,
  IconSmartphone,
  QrCode,
  Skeleton,
  VisuallyHidden,
} from '../../ui';
import type { PhoneView } from './usePhoneSignIn';
import { panelNotice, type Step } from './steps';
import styles from './PhonePanel.module.css';

const stateNotices = {
  rejected: {
    title: 'Вход отменен',
    text: 'На телефоне вход отклонен. Для новой попытки нужен новый QR-код.',
    action: 'Обновить QR-код',
  },
  expired: {
    title: 'Срок QR-кода истек',
    text: 'Для входа с телефона нужен новый код.',
    action: 'Обновить QR-код',
  },
  connection: {
    title: 'Нет соединения',
    text: 'Проверьте сеть и повторите загрузку QR-кода.',
    action: 'Повторить загрузку',
  },
  other: {
    title: 'QR-код недоступен',
    text: 'Не удалось получить код. Повторите загрузку позже.',
    action: 'Повторить загрузку',
  },
} as const;

interface Props {
  step: Step;
  view: PhoneView;
  /** A new code. */
  onRestart(): void;
  /** Back to the form's first step. */
  onBackToStart(): void;
}

function Notice({
  title,
  text,
  action,
  onAction,
  tone,
}: {
  title: string;
  text: string;
  action: string;
  onAction(): void;
  tone: 'info' | 'problem';
}) {
  return (
    <div className={styles.notice} role={tone === 'problem' ? 'alert' : undefined}>
      <span className={tone === 'problem' ? styles.noticeIconProblem : styles.noticeIcon} aria-hidden>
        {tone === 'problem' ? <IconAlertCircle size={22} /> : <IconSmartphone size={22} />}
      </span>
      <p className={styles.noticeTitle}>{title}</p>
      <p className={styles.noticeText}>{text}</p>
      <Button
        variant="secondary"
        icon={tone === 'problem' ? <IconRefresh size={18} /> : undefined}
        onClick={onAction}
      >
        {action}
      </Button>
    </div>
  );
}

export function PhonePanel({ step, view, onRestart, onBackToStart }: Props) {
  let body;
  if (step !== 'email') {
    const notice = panelNotice(step);
    body = <Notice {...notice} tone="info" onAction={onBackToStart} />;
  } else if (view.status === 'expired') {
    body = <Notice {...stateNotices[view.reason]} tone="problem" onAction={onRestart} />;
  } else if (view.status === 'error') {
    body = <Notice {...stateNotices[view.reason]} tone="problem" onAction={onRestart} />;
  } else {
    body = (
      <div className={styles.ready}>
        <div className={styles.qrFrame}>
          {view.status === 'ready' ? (
            <QrCode
              value={view.qrValue}
              size={224}
              level="M"
              quietZone={4}
              label="QR-код для входа с телефона"
            />
          ) : (
            <Skeleton width={224} height={224} />
          )}
        </div>
        {view.status === 'ready' ? (
          <>
            <p className={styles.title}>
              <IconScan size={20} aria-hidden /> Вход с телефона
            </p>
            <p className={styles.text}>Отсканируйте QR-код в приложении Velmo на телефоне.</p>
            <VisuallyHidden role="status">QR-код готов для сканирования.</VisuallyHidden>
          </>
        ) : (
          <p className={styles.text} role="status">
            Подготовка QR-кода…
          </p>
        )}
      </div>
    );
  }
  return (
    <aside className={styles.panel} aria-label="Вход с телефона" data-testid="phone-panel">
      {body}
    </aside>
  );
}
