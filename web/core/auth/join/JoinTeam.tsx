// "/join/#token=…": joining a company's team with its link. The token sits in the fragment, so no web
// server ever sees it; only the Service API's calls carry it. A changed fragment starts over.
import { useCallback, useEffect, useRef, useState } from 'react';
import { isAbortError } from '../../api/errors';
import { Button, CodeInput, InlineError, TextField } from '../../ui';
import { pageNavigation } from '../pageNavigation';
import { AuthError, authRequest } from '../signin/authRequest';
import { saveSignIn } from '../signin/saveSignIn';
import { AuthCard } from '../login/AuthCard';
import styles from '../login/LoginForm.module.css';
import own from '../login/Registration.module.css';
import {
  codeAskMessage,
  continueElsewhereMessage,
  detailsAskMessage,
  joinErrorText,
  joinedPrefix,
  noInvitationMessage,
  tokenOfFragment,
} from './joinTexts';
import { isEmailShaped } from '../login/steps';

type Stage = 'loading' | 'noToken' | 'failed' | 'details' | 'code' | 'totp' | 'password';

interface Preview {
  company: string;
  roleName: string;
}

const resendSeconds = 60;

function JoinVisit({ token }: { token: string }) {
  const [stage, setStage] = useState<Stage>(token ? 'loading' : 'noToken');
  const [preview, setPreview] = useState<Preview | null>(null);
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [code, setCode] = useState('');
  const [secret, setSecret] = useState('');
  const [hint, setHint] = useState('');
  const [error, setError] = useState('');
  const [joinedNotice, setJoinedNotice] = useState(false);
  const [busy, setBusy] = useState(false);
  const [seconds, setSeconds] = useState(0);
  // Kept in memory only, for this visit.
  const joinedCompany = useRef<string | null>(null);
  const continuation = useRef<string | null>(null);
  const controller = useRef<AbortController | null>(null);

  const goTo = (next: Stage) => {
    setStage(next);
    setError('');
    setCode('');
    setSecret('');
  };

  useEffect(() => {
    if (!token) return;
    const own = new AbortController();
    authRequest<Record<string, unknown>>('/auth/company/team-link/preview', { token }, own.signal)
      .then((answer) => {
        setPreview({ company: String(answer.company ?? ''), roleName: String(answer.role_name ?? '') });
        setStage('details');
      })
      .catch((failure: unknown) => {
        if (isAbortError(failure)) return;
        setError(joinErrorText(failure));
        setStage('failed');
      });
    return () => own.abort();
  }, [token]);

  useEffect(() => () => controller.current?.abort(), []);

  useEffect(() => {
    if (seconds <= 0) return;
    const timer = setTimeout(() => setSeconds((s) => s - 1), 1000);
    return () => clearTimeout(timer);
  }, [seconds]);

  const run = async (action: (signal: AbortSignal) => Promise<void>) => {
    if (controller.current) return;
    const own = new AbortController();
    controller.current = own;
    setBusy(true);
    setError('');
    try {
      await action(own.signal);
    } catch (failure) {
      if (!own.signal.aborted && !isAbortError(failure)) setError(joinErrorText(failure));
    } finally {
      if (controller.current === own) controller.current = null;
      setBusy(false);
    }
  };

  const finish = (result: Record<string, unknown>) => {
    if (result.requires_totp === true || result.requires_2fa_password === true) {
      continuation.current = typeof result.totp_token === 'string' ? result.totp_token : null;
      setHint(typeof result.hint === 'string' ? result.hint : '');
      goTo(result.requires_totp === true ? 'totp' : 'password');
      return;
    }
    if (result.requires_company_selection === true)
      throw new AuthError(continueElsewhereMessage, 'client/choose');
    saveSignIn(result, email.trim());
    pageNavigation.replace('/cabinet/');
  };

  const requestCode = () => {
    const address = email.trim();
    if (!name.trim() || !isEmailShaped(address)) {
      setError(detailsAskMessage);
      return;
    }
    void run(async (signal) => {
      await authRequest('/auth/login/request-code', { email: address }, signal);
      setSeconds(resendSeconds);
      if (stage !== 'code') goTo('code');
    });
  };

  const join = (typed = code) => {
    if (!/^\d{6}$/.test(typed)) {
      setError(codeAskMessage);
      return;
    }
    const address = email.trim();
    void run(async (signal) => {
      // Joined already in this visit: only the sign-in is repeated.
      if (!joinedCompany.current) {
        const answer = await authRequest<Record<string, unknown>>(
          '/auth/company/team-link/join',
          { token, email: address, email_code: typed, full_name: name.trim() },
          signal,
        );
        joinedCompany.current = String(answer.company ?? '');
      }
      try {
        finish(
          await authRequest(
            '/auth/login/verify-code',
            { email: address, code: typed, company: joinedCompany.current },
            signal,
          ),
        );
      } catch (failure) {
        setJoinedNotice(true);
        throw failure;
      }
    });
  };

  const secondFactor = () => {
    const value = secret.trim();
    const token = continuation.current;
    if (!value || !token) return;
    const body =
      stage === 'totp'
        ? { totp_token: token, code: value, company: joinedCompany.current }
        : { totp_token: token, password: secret, company: joinedCompany.current };
    void run(async (signal) => {
      finish(
        await authRequest(stage === 'totp' ? '/auth/login/totp' : '/auth/login/2fa-password', body, signal),
      );
    });
  };

  const errorLine = error && (
    <InlineError
      message={joinedNotice && stage !== 'details' ? joinedPrefix + error : error}
      className={styles.error}
    />
  );
  const toLogin = (
    <Button variant="secondary" size="l" fullWidth onClick={() => pageNavigation.load('/login/')}>
      Перейти ко входу
    </Button>
  );

  if (stage === 'noToken') {
    return (
      <AuthCard heading="Присоединение к команде" stage={stage}>
        <p className={styles.description}>{noInvitationMessage}</p>
        <div className={styles.form}>
          <Button size="l" fullWidth onClick={() => window.dispatchEvent(new HashChangeEvent('hashchange'))}>
            Проверить ссылку
          </Button>
          {toLogin}
        </div>
      </AuthCard>
    );
  }

  const facts = preview && (
    <dl className={own.facts}>
      <dt>Компания</dt>
      <dd>{preview.company}</dd>
      <dt>Роль в компании</dt>
      <dd>{preview.roleName}</dd>
    </dl>
  );

  return (
    <AuthCard heading="Присоединение к команде" stage={stage}>
      {stage === 'loading' && <p className={styles.description}>Проверка ссылки…</p>}
      {stage === 'failed' && (
        <div className={styles.form}>
          {errorLine}
          {toLogin}
        </div>
      )}
      {facts}
      {stage === 'details' && (
        <form className={styles.form} noValidate onSubmit={(e) => (e.preventDefault(), requestCode())}>
          <TextField
            label="Имя и фамилия"
            size="l"
            autoComplete="name"
            maxLength={150}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <TextField
            label="Почта"
            size="l"
            type="email"
            autoComplete="email"
            spellCheck={false}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
          {errorLine}
          <Button
            type="submit"
            size="l"
            fullWidth
            loading={busy}
            loadingLabel="Отправка кода…"
            disabled={seconds > 0}
          >
            {seconds > 0 ? `Новый код через ${seconds} с` : 'Получить код'}
          </Button>
        </form>
      )}
      {stage === 'code' && (
        <form className={styles.form} noValidate onSubmit={(e) => (e.preventDefault(), join())}>
          <p className={styles.description}>
            Код отправлен на {email.trim()}.{' '}
            <Button variant="link" onClick={() => goTo('details')}>
              Изменить почту
            </Button>
          </p>
          <CodeInput
            label="Код из письма"
            labelHidden
            value={code}
            disabled={busy}
            autoFocus
            onChange={setCode}
            onComplete={join}
          />
          {errorLine}
          <Button type="submit" size="l" fullWidth loading={busy} loadingLabel="Подключение…">
            Присоединиться
          </Button>
          <div className={styles.resend} aria-live="polite">
            {seconds > 0 ? (
              <span className={styles.muted}>Новый код через {seconds} с</span>
            ) : (
              <Button variant="link" onClick={requestCode} disabled={busy}>
                Получить новый код
              </Button>
            )}
          </div>
          {joinedNotice && toLogin}
        </form>
      )}
      {(stage === 'totp' || stage === 'password') && (
        <form className={styles.form} noValidate onSubmit={(e) => (e.preventDefault(), secondFactor())}>
          {stage === 'totp' ? (
            <CodeInput
              label="Код из приложения"
              labelHidden
              value={secret}
              disabled={busy}
              autoFocus
              onChange={setSecret}
              onComplete={(value) => setSecret(value)}
            />
          ) : (
            <TextField
              label="Дополнительный пароль"
              size="l"
              type="password"
              autoComplete="off"
              autoFocus
              hint={hint || undefined}
              value={secret}
              onChange={(e) => setSecret(e.target.value)}
            />
          )}
          {errorLine}
          <Button type="submit" size="l" fullWidth loading={busy} loadingLabel="Вход…">
            Войти
          </Button>
        </form>
      )}
    </AuthCard>
  );
}

export default function JoinTeam() {
  const [visit, setVisit] = useState(() => ({ token: tokenOfFragment(window.location.hash), id: 0 }));
  const restart = useCallback(() => {
    setVisit((v) => ({ token: tokenOfFragment(window.location.hash), id: v.id + 1 }));
  }, []);
  useEffect(() => {
    window.addEventListener('hashchange', restart);
    return () => window.removeEventListener('hashchange', restart);
  }, [restart]);
  // A new visit for every fragment: nothing of the previous link's state survives.
  return <JoinVisit key={visit.id} token={visit.token} />;
}
