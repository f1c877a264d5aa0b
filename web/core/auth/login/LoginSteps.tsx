// The form of each sign-in step. The flow (useLoginFlow) holds the state; these only show it.
import { useEffect, useId, type ChangeEvent, type FormEvent, type ReactNode } from 'react';
import {
  Button,
  CodeInput,
  Divider,
  IconArrowLeft,
  IconBuilding,
  IconChevronRight,
  IconKey,
  IconLock,
  IconMail,
  InlineError,
  QrCode,
  TextField,
} from '../../ui';
import type { FieldKey, LoginFlow } from './useLoginFlow';
import { countdownText } from './steps';
import { MaxMark, YandexMark } from './ProviderMarks';
import styles from './LoginForm.module.css';

/** Element ids of the fields an error can be about; focus moves there after a failure. */
export const fieldIds: Record<FieldKey, string> = {
  email: 'login-email',
  password: 'login-password',
  code: 'login-code',
  name: 'login-name',
  companyName: 'login-company-name',
  inn: 'login-inn',
};

interface StepProps {
  flow: LoginFlow;
  desktop: boolean;
}

export const submitWith = (action: () => void) => (event: FormEvent) => {
  event.preventDefault();
  action();
};

export function FormError({ message }: { message: string }) {
  return message ? <InlineError message={message} className={styles.error} /> : null;
}

/** A link-looking button that moves to another step. */
export function StepLink({
  onClick,
  children,
  disabled,
}: {
  onClick(): void;
  children: ReactNode;
  disabled?: boolean;
}) {
  return (
    <Button variant="link" onClick={onClick} disabled={disabled}>
      {children}
    </Button>
  );
}

export const isInvalid = (flow: LoginFlow, field: FieldKey) => flow.state.invalid === field;

type TextFieldKey = 'email' | 'password' | 'code' | 'name' | 'companyName';

/** A text field of the flow: its id, value, error mark and change handler, to spread onto the input. */
export function bindField(flow: LoginFlow, field: TextFieldKey) {
  return {
    id: fieldIds[field],
    value: flow.state[field],
    invalid: isInvalid(flow, field),
    onChange: (event: ChangeEvent<HTMLInputElement>) => flow.set({ [field]: event.target.value }),
  };
}

function EmailField({ flow, label = 'Почта' }: StepProps & { label?: string }) {
  return (
    <TextField
      {...bindField(flow, 'email')}
      label={label}
      size="l"
      type="email"
      inputMode="email"
      autoComplete="username"
      spellCheck={false}
      placeholder="name@company.ru"
    />
  );
}

export function EmailStep(props: StepProps) {
  const { flow, desktop } = props;
  const { state } = flow;
  const groupId = useId();
  return (
    <>
      <form className={styles.form} onSubmit={submitWith(flow.requestCode)} noValidate>
        <EmailField {...props} />
        <FormError message={state.error} />
        <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Отправка кода…">
          Получить код
        </Button>
      </form>
      <Divider label="или" className={styles.divider} />
      <div className={styles.alternatives}>
        <div role="group" aria-labelledby={groupId} className={styles.linked}>
          <p id={groupId} className={styles.groupTitle}>
            Войти через связанный аккаунт
          </p>
          <div className={styles.pair}>
            <Button
              variant="secondary"
              icon={<YandexMark />}
              disabled={state.busy}
              onClick={() => flow.openProvider('yandex')}
            >
              Яндекс ID
            </Button>
            <Button
              variant="secondary"
              icon={<MaxMark />}
              disabled={state.busy}
              onClick={() => flow.openProvider('max')}
            >
              MAX
            </Button>
          </div>
        </div>
        {!desktop && (
          <Button
            variant="secondary"
            fullWidth
            icon={<IconKey size={18} />}
            disabled={state.busy}
            onClick={() => flow.openProvider('passkey')}
          >
            Ключ доступа
          </Button>
        )}
        <Button
          variant="ghost"
          fullWidth
          icon={<IconLock size={18} />}
          disabled={state.busy}
          onClick={() => flow.navigate('password', { email: state.email })}
        >
          Войти по паролю
        </Button>
      </div>
    </>
  );
}

export function CodeField({ flow, onComplete }: StepProps & { onComplete(code: string): void }) {
  const { state, set } = flow;
  return (
    <CodeInput
      id={fieldIds.code}
      label="Код из письма"
      labelHidden
      value={state.code}
      invalid={isInvalid(flow, 'code')}
      disabled={state.busy}
      autoFocus
      onChange={(code) => set({ code, error: '', invalid: null })}
      onComplete={onComplete}
    />
  );
}

export function CodeStep(props: StepProps) {
  const { flow } = props;
  const { state } = flow;
  const countdownSeconds = flow.countdownSeconds;
  return (
    <form className={styles.form} onSubmit={submitWith(() => flow.verifyCode())} noValidate>
      <CodeField {...props} onComplete={(code) => flow.verifyCode(code)} />
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Вход…">
        Войти
      </Button>
      <div className={styles.resend} aria-live="polite">
        {countdownSeconds > 0 ? (
          <span className={styles.muted}>Повторная отправка через {countdownText(countdownSeconds)}</span>
        ) : (
          <StepLink onClick={flow.requestCode} disabled={state.busy}>
            Отправить код повторно
          </StepLink>
        )}
      </div>
      <div className={styles.links}>
        <StepLink onClick={() => flow.navigate('password')}>Войти по паролю</StepLink>
      </div>
    </form>
  );
}

export function PasswordStep(props: StepProps) {
  const { flow } = props;
  const { state } = flow;
  return (
    <form className={styles.form} onSubmit={submitWith(flow.passwordSignIn)} noValidate>
      <TextField
        {...bindField(flow, 'email')}
        label="Почта или логин"
        size="l"
        type="text"
        autoComplete="username"
        autoCapitalize="none"
        spellCheck={false}
      />
      <TextField
        {...bindField(flow, 'password')}
        label="Пароль"
        size="l"
        type="password"
        autoComplete="current-password"
      />
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Вход…">
        Войти
      </Button>
      <div className={styles.linksSplit}>
        <StepLink onClick={() => flow.navigate('email', { email: state.email })}>Войти по коду</StepLink>
        <StepLink onClick={() => flow.navigate('reset', { email: state.email })}>Забыли пароль?</StepLink>
      </div>
    </form>
  );
}

export function ResetStep(props: StepProps) {
  const { flow } = props;
  const { state } = flow;
  return (
    <form className={styles.form} onSubmit={submitWith(flow.requestReset)} noValidate>
      <EmailField {...props} />
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Отправка письма…">
        Восстановить пароль
      </Button>
      <div className={styles.links}>
        <StepLink onClick={() => flow.navigate('password', { email: state.email })}>
          Вернуться ко входу
        </StepLink>
      </div>
    </form>
  );
}

export function ResetSentStep({ flow }: StepProps) {
  return (
    <div className={styles.form}>
      <div className={styles.sentIllustration} aria-hidden>
        <IconMail size={28} />
      </div>
      <FormError message={flow.state.error} />
      <Button
        size="l"
        fullWidth
        variant="secondary"
        onClick={() => flow.navigate('password', { email: flow.state.email })}
      >
        Вернуться ко входу
      </Button>
    </div>
  );
}

export function TotpStep(props: StepProps) {
  const { flow } = props;
  const { state } = flow;
  return (
    <form className={styles.form} onSubmit={submitWith(() => flow.submitTotp())} noValidate>
      {state.recovery ? (
        <TextField
          {...bindField(flow, 'code')}
          label="Код восстановления"
          size="l"
          autoComplete="off"
          autoCapitalize="none"
          spellCheck={false}
          autoFocus
        />
      ) : (
        <CodeField {...props} onComplete={(code) => flow.submitTotp(code)} />
      )}
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Подтверждение входа…">
        Войти
      </Button>
      <div className={styles.linksSplit}>
        {!state.totpStaff && (
          <StepLink onClick={flow.toggleRecovery} disabled={state.busy}>
            {state.recovery ? 'Ввести код из приложения' : 'Использовать код восстановления'}
          </StepLink>
        )}
        <StepLink onClick={() => flow.navigate('password')}>Войти по паролю</StepLink>
      </div>
    </form>
  );
}

export function SecondPasswordStep(props: StepProps) {
  const { flow } = props;
  const { state } = flow;
  return (
    <form className={styles.form} onSubmit={submitWith(flow.submitSecondPassword)} noValidate>
      <TextField
        {...bindField(flow, 'password')}
        label="Пароль"
        size="l"
        type="password"
        autoComplete="off"
        autoFocus
      />
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Вход…">
        Войти
      </Button>
      <div className={styles.links}>
        <StepLink onClick={() => flow.navigate('email')}>Вернуться ко входу</StepLink>
      </div>
    </form>
  );
}

export function CompanyStep({ flow }: StepProps) {
  const { state } = flow;
  return (
    <div className={styles.form}>
      {state.companies.length === 0 ? (
        <p className={styles.notice}>Доступных компаний нет. Доступ выдает администратор компании.</p>
      ) : (
        <ul className={styles.companies} aria-label="Компании">
          {state.companies.map((company) => (
            <li key={company.schema_name}>
              <Button
                variant="secondary"
                size="l"
                fullWidth
                className={styles.company}
                icon={<IconBuilding size={20} />}
                iconEnd={<IconChevronRight size={18} />}
                loading={state.busyCompany === company.schema_name}
                loadingLabel="Вход…"
                disabled={state.busy && state.busyCompany !== company.schema_name}
                onClick={() => flow.chooseCompany(company.schema_name)}
              >
                <span className={styles.companyName}>{company.company_name}</span>
              </Button>
            </li>
          ))}
        </ul>
      )}
      <FormError message={state.error} />
      <div className={styles.links}>
        <StepLink onClick={() => flow.navigate('email')}>Вернуться ко входу</StepLink>
      </div>
    </div>
  );
}

const providerButtons = {
  passkey: 'Войти по ключу доступа',
  yandex: 'Войти через Яндекс ID',
  max: 'Получить QR-код для MAX',
} as const;

export function ProviderStep({ flow }: StepProps) {
  const { state } = flow;
  const max = state.provider === 'max' ? state.max : null;
  return (
    <div className={styles.form}>
      <p className={styles.providerText}>
        {state.provider === 'passkey'
          ? 'Подтвердите вход отпечатком пальца, распознаванием лица или кодом устройства.'
          : 'Связать аккаунты можно в приложении: Приватность → Связанные аккаунты.'}
      </p>
      {max && (
        <div className={styles.maxPending}>
          <div className={styles.qrTile}>
            <QrCode value={max.deepLink} size={192} label="QR-код для входа через MAX" />
          </div>
          <a className={styles.maxOpen} href={max.deepLink} target="_blank" rel="noopener noreferrer">
            Открыть MAX
          </a>
          <p className={styles.waiting} role="status">
            Ожидание подтверждения в MAX…
          </p>
        </div>
      )}
      <FormError message={state.error} />
      <Button
        size="l"
        fullWidth
        variant={max ? 'secondary' : 'primary'}
        loading={state.busy}
        loadingLabel="Вход…"
        icon={
          state.provider === 'passkey' ? (
            <IconKey size={20} />
          ) : state.provider === 'yandex' ? (
            <YandexMark />
          ) : (
            <MaxMark />
          )
        }
        onClick={flow.providerAction}
      >
        {providerButtons[state.provider]}
      </Button>
      <div className={styles.links}>
        <Button variant="link" icon={<IconArrowLeft size={16} />} onClick={() => flow.navigate('email')}>
          Войти по коду
        </Button>
      </div>
    </div>
  );
}

/** Moves focus to the field an error is about, after each failure. */
export function useFocusInvalid(flow: LoginFlow) {
  const { errorId, invalid } = flow.state;
  useEffect(() => {
    if (errorId > 0 && invalid) document.getElementById(fieldIds[invalid])?.focus();
  }, [errorId, invalid]);
}
