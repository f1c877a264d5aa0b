// The account menu at the foot of the sidebar: who is signed in, their pages, the other accounts of
// this browser (switching), adding one, and signing out of one or all. In support mode only the
// person's pages and leaving.
import { sessionStore } from '../../../auth/sessionStore';
import { useSession } from '../../../auth/useSession';
import { shallowEqual, useStore } from '../../../store/useStore';
import { DropdownMenu, IconUser, type MenuEntry } from '../../../ui';
import { roleLabels } from '../../access/roleLabels';
import { companyNameCache, companyNameOf } from '../company/companyNameCache';
import { railMode } from '../sidebar/railMode';
import styles from './AccountMenu.module.css';

export const addAccountAddress = '/login/?add=1&next=%2Fcabinet%2F';

function accountSlice(s: ReturnType<typeof sessionStore.snapshot>) {
  return {
    name: typeof s.user?.name === 'string' ? s.user.name : '',
    roles: Array.isArray(s.user?.availableRoles) ? s.user.availableRoles.join(',') : '',
    avatarUrl: typeof s.user?.avatarUrl === 'string' ? s.user.avatarUrl : '',
    impersonated: s.impersonated,
  };
}

export function AccountMenu() {
  const me = useSession(accountSlice, shallowEqual);
  const accounts = useSession((s) => s.accounts);
  const records = useSession((s) => s.persisted.sessions);
  const names = useStore(companyNameCache, (s) => s.names);
  const rail = useStore(railMode, (s) => s.rail);
  const name = me.name || 'Аккаунт';
  const roles = roleLabels(me.roles ? me.roles.split(',') : []);
  const active = accounts.find((a) => a.active);
  const others = me.impersonated ? [] : accounts.filter((a) => !a.active);
  const several = !me.impersonated && accounts.length > 1;

  const entries: MenuEntry[] = [
    { type: 'label', label: roles ? `${name} · ${roles}` : name },
    { label: 'Профиль', href: '/cabinet/profile' },
    { label: 'Устройства', href: '/cabinet/sessions' },
    { label: 'Настройки', href: '/cabinet/settings' },
  ];
  if (!me.impersonated) {
    entries.push({ type: 'separator' });
    for (const account of others) {
      const company = companyNameOf(names, account.company, records) ?? 'Кабинет';
      entries.push({
        label: `${company} · ${account.name}`,
        onSelect: () => sessionStore.activate(account.id),
      });
    }
    entries.push({ label: 'Добавить аккаунт', href: addAccountAddress });
  }
  entries.push({ type: 'separator' });
  if (several && active) {
    entries.push({
      label: 'Выйти из этого аккаунта',
      onSelect: () => void sessionStore.removeAccount(active.id),
    });
  }
  entries.push({
    label: several ? 'Выйти из всех' : 'Выйти',
    danger: true,
    onSelect: () => void sessionStore.logout(),
  });

  return (
    <DropdownMenu
      label="Аккаунт"
      side="top"
      entries={entries}
      trigger={
        <button
          type="button"
          className={styles.trigger}
          aria-label={`Аккаунт: ${name}`}
          data-rail={rail || undefined}
        >
          <span className={styles.avatar} aria-hidden>
            {me.avatarUrl ? <img src={me.avatarUrl} alt="" /> : <IconUser size={18} />}
          </span>
          {!rail && (
            <span className={styles.who}>
              <span className={styles.name}>{name}</span>
              {roles && <span className={styles.roles}>{roles}</span>}
            </span>
          )}
        </button>
      }
    />
  );
}
