// The profile page until its screens are built: who is signed in, the way out and, inside the
// desktop program, the program's version under it.
import { sessionStore, useSession } from '../../../core/auth';
import { VersionNote } from '../../../core/desktop';
import { Button, IconLogOut } from '../../../core/ui';
import styles from './ProfilePlaceholder.module.css';

const selectName = (s: { user: { name?: string; login?: string } | null }) =>
  s.user?.name ?? s.user?.login ?? null;

export default function ProfilePlaceholder() {
  const name = useSession(selectName);
  return (
    <main className={styles.page} data-testid="profile-placeholder">
      <h1 className={styles.heading}>Профиль</h1>
      {name && <p className={styles.name}>{name}</p>}
      <p className={styles.text}>
        Этот раздел еще не готов: он появится в одной из следующих версий кабинета.
      </p>
      <div className={styles.account}>
        {name && (
          <Button
            variant="secondary"
            icon={<IconLogOut size={18} />}
            onClick={() => void sessionStore.logout()}
          >
            Выйти
          </Button>
        )}
        <VersionNote className={styles.version} />
      </div>
    </main>
  );
}
