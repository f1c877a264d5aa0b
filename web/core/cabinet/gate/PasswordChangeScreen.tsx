// A person whose password was issued by the administrator creates an own one before the cabinet opens.
import { useState, type FormEvent } from 'react';
import { usersApi } from '../../api/catalog/usersApi';
import { NetError } from '../../api/errors';
import { sessionStore } from '../../auth/sessionStore';
import { Button, InlineError, TextField } from '../../ui';
import { GateScreen } from './GateScreen';
import { passwordChangeFailure, passwordChangeProblem, type PasswordChangeField } from './passwordChange';
import styles from './GateScreen.module.css';

export function PasswordChangeScreen() {
  const [issued, setIssued] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [problem, setProblem] = useState<{ field: PasswordChangeField | null; message: string } | null>(null);
  const [saving, setSaving] = useState(false);

  const filled = issued !== '' && next !== '' && repeat !== '';
  const errorOf = (field: PasswordChangeField) => (problem?.field === field ? problem.message : undefined);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!filled || saving) return;
    const found = passwordChangeProblem({ issued, next, repeat });
    setProblem(found);
    if (found) return;
    setSaving(true);
    try {
      await usersApi.changePassword(issued, next);
      const user = sessionStore.snapshot().user;
      if (user) sessionStore.setUser({ ...user, passwordChangeRequired: false });
    } catch (failure) {
      const code = failure instanceof NetError ? failure.code : undefined;
      const message = passwordChangeFailure(code, failure instanceof NetError ? failure.message : undefined);
      setProblem({ field: code === 'invalid_current_password' ? 'issued' : null, message });
      setSaving(false);
    }
  };

  return (
    <GateScreen
      testId="password-change"
      title="Создайте свой пароль"
      text="Пароль для входа выдал администратор. Создайте свой — выданный перестанет работать."
    >
      <form className={styles.body} onSubmit={(event) => void submit(event)} noValidate>
        <TextField
          label="Выданный пароль"
          type="password"
          autoComplete="current-password"
          value={issued}
          onChange={(event) => setIssued(event.target.value)}
          error={errorOf('issued')}
        />
        <TextField
          label="Новый пароль"
          type="password"
          autoComplete="new-password"
          value={next}
          onChange={(event) => setNext(event.target.value)}
          error={errorOf('next')}
        />
        <TextField
          label="Повтор пароля"
          type="password"
          autoComplete="new-password"
          value={repeat}
          onChange={(event) => setRepeat(event.target.value)}
          error={errorOf('repeat')}
        />
        {problem && problem.field === null && <InlineError message={problem.message} />}
        <div className={styles.actions}>
          <Button variant="secondary" onClick={() => void sessionStore.logout()}>
            Выйти
          </Button>
          <Button type="submit" disabled={!filled} loading={saving} loadingLabel="Сохранение…">
            Сохранить
          </Button>
        </div>
      </form>
    </GateScreen>
  );
}
