// The bell in the header and its panel: the company's notifications for this person, with a sound
// for new ones. It also starts the browser's push subscription for the account and follows push
// banners that open a chat.
import { useEffect, useRef, useState } from 'react';
import { useWorkspaceController } from '../../../../core/cabinet';
import {
  chime,
  chimeOnce,
  listenPushOpen,
  prepareChime,
  syncWebPush,
  takePushQuery,
  unlockSoundsOnFirstGesture,
  activePushAccount,
} from '../../../../core/notifications';
import { onResourceChanged } from '../../../../core/live';
import { useStore } from '../../../../core/store/useStore';
import { IconBell } from '../../../../core/ui';
import { notificationsApi } from '../notificationsApi';
import { createNotificationFeed, pollEveryMs } from './notificationFeed';
import { NotificationPanel } from './NotificationPanel';
import { badgeText, bellLabel } from './relativeTime';
import styles from './NotificationCenter.module.css';

export default function NotificationCenter() {
  const [feed] = useState(() =>
    createNotificationFeed(notificationsApi, (id) => chime(`notification:${id}`, () => chimeOnce(id))),
  );
  const [open, setOpen] = useState(false);
  const bell = useRef<HTMLButtonElement>(null);
  const unread = useStore(feed.state, (s) => s.items.filter((n) => !n.isRead).length);
  const controller = useWorkspaceController();

  useEffect(() => {
    void feed.load();
    const timer = setInterval(() => void feed.load(), pollEveryMs);
    // The server also says when this person's notifications change: no need to wait for the poll.
    const off = onResourceChanged('notifications', () => void feed.load());
    return () => {
      clearInterval(timer);
      off();
    };
  }, [feed]);

  useEffect(() => {
    unlockSoundsOnFirstGesture();
    prepareChime();
    const account = activePushAccount();
    if (account) void syncWebPush(account);
    const openInPlace = (address: string) => controller.open(address);
    takePushQuery(openInPlace);
    return listenPushOpen(openInPlace);
  }, [controller]);

  const toggle = () => {
    if (!open) void feed.load();
    setOpen(!open);
  };
  const close = () => {
    setOpen(false);
    bell.current?.focus();
  };
  const badge = badgeText(unread);

  return (
    <>
      <button
        ref={bell}
        type="button"
        className={styles.bell}
        title="Уведомления"
        aria-label={bellLabel(unread)}
        aria-expanded={open}
        aria-haspopup="dialog"
        data-open={open || undefined}
        onClick={toggle}
      >
        <IconBell size={18} />
        {badge && (
          <span className={styles.badge} aria-hidden data-testid="notification-badge">
            {badge}
          </span>
        )}
      </button>
      {open && <NotificationPanel feed={feed} onClose={close} />}
    </>
  );
}
