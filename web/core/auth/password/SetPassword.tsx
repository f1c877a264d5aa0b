// Setting a password from an e-mailed link: a reset ("/reset-password/") or an invitation
// ("/accept-invite/"). The token is read once and leaves the address bar.
import { useRef, useState } from 'react';
import { apiFetch } from '../../api/apiFetch';
import { apiUrl } from '../../api/apiUrl';
import { Button, InlineError, TextField } from '../../ui';
import { pageNavigation } from '../pageNavigation';
import { sessionStore } from '../sessionStore';
import { AuthCard } from '../login/AuthCard';
import styles from '../login/LoginForm.module.css';
import own from '../login/Registration.module.css';
import {
  failureText,
  passwordProblem,
  refusalText,
  variantTexts,
  type SetPasswordVariant,
} from './setPasswordTexts';

function takeToken(): string {
  const params = new URLSearchParams(window.location.search);
  const token = params.get('token') ?? '';
  if (params.has('token')) {
    params.delete('token');
    const rest = params.toString();
    pageNavigation.replaceAddress(window.location.pathname + (rest ? `?${rest}` : '') + window.location.hash);
  }
  return token;
}

async function readBody(response: Response): Promise<Record<string, unknown>> {
  try {
    const parsed: unknown = JSON.parse(await response.text());
    return typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function SetPassword({ variant }: { variant: SetPasswordVariant }) {
  const texts = variantTexts[variant];
  // Read once per page: a re-render must not read the address again after the token left it.
  const token = useRef<string | null>(null);
  token.current ??= takeToken();
  const [password, setPassword] = useState('');
  const [repeated, setRepeated] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);

  const submit = async () => {
    const problem = passwordProblem(token.current ?? '', password, repeated);
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    setError('');
    try {
      const response = await apiFetch(apiUrl('/auth/reset-password'), {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token: token.current, newPassword: password }),
        cache: 'no-store',
        credentials: 'omit',
      });
      const body = await readBody(response);
      if (!response.ok) {
        setError(refusalText(body));
        return;
      }
      if (typeof body.email === 'string' && body.email !== '') {
        try {
          if ((await sessionStore.login(body.email, password)) === 'ok') {
            pageNavigation.replace('/cabinet/');
            return;
          }
        } catch {
          // Signing in is a convenience; the password is set either way.
        }
      }
      // The password lives only as long as the form.
      setPassword('');
      setRepeated('');
      setDone(true);
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  const heading = texts.heading.map((line, index) => (
    <span key={line} className={own.headingLine}>
      {index > 0 ? ' ' : ''}
      {line}
    </span>
  ));

  if (done) {
    return (
      <AuthCard heading="Готово" stage="done">
        <p className={styles.description}>{texts.done}</p>
        <div className={styles.form}>
          <Button size="l" fullWidth onClick={() => pageNavigation.load('/login/')}>
            Войти
          </Button>
        </div>
      </AuthCard>
    );
  }

  return (
    <AuthCard heading={heading} description={texts.text} stage="form">
      <form
        className={styles.form}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <TextField
          label="Пароль"
          size="l"
          type="password"
          autoComplete="new-password"
          autoFocus
          value={password}
          invalid={error !== ''}
          onChange={(event) => setPassword(event.target.value)}
        />
        <TextField
          label="Пароль еще раз"
          size="l"
          type="password"
          autoComplete="new-password"
          value={repeated}
          onChange={(event) => setRepeated(event.target.value)}
        />
        {error && <InlineError message={error} className={styles.error} />}
        <Button type="submit" size="l" fullWidth loading={busy} loadingLabel="Сохранение…">
          {texts.button}
        </Button>
      </form>
    </AuthCard>
  );
}
