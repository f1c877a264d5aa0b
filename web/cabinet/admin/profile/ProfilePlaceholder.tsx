// The profile page until its screens are built: who is signed in, the way out and, inside the
// desktop program, the program's version under it.
import { sessionStore, useSession } from '../../../core/auth';
import { VersionNote } from '../../../core/desktop';
import { Button, EmptyState, IconLogOut, IconUser } from '../../../core/ui';
import styles from './ProfilePlaceholder.module.css';
import { SignatureGroup } from './signature/SignatureGroup';

const selectName = (s: { user: { name?: string; login?: string } | null }) =>
  s.user?.name ?? s.user?.login ?? null;

export default function ProfilePlaceholder() {
  const name = useSession(selectName);
  return (
    <div className={styles.page} data-testid="profile-placeholder">
      <SignatureGroup />
      <EmptyState
        icon={<IconUser size={24} />}
        title={name ?? 'Профиль'}
        text="Страница профиля еще не готова: она появится в одной из следующих версий кабинета."
        action={
          <div className={styles.account}>
            <Button
              variant="secondary"
              icon={<IconLogOut size={18} />}
              onClick={() => void sessionStore.logout()}
            >
              Выйти
            </Button>
            <VersionNote className={styles.version} />
          </div>
        }
      />
    </div>
  );
}
