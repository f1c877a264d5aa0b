// The forms of the registration steps. The flow (useLoginFlow with useRegistration) holds their state.
import { useId, type ReactNode } from 'react';
import { buildSettings } from '../../config/buildSettings';
import { useDesktopShell } from '../../desktop/shell';
import { Button, IconMail, TextField, VisuallyHidden } from '../../ui';
import { CodeField, FormError, StepLink, bindField, fieldIds, isInvalid, submitWith } from './LoginSteps';
import { PasswordStrength } from './PasswordStrength';
import { countdownText } from './steps';
import { roleLabels, type RegistrationRole } from './registrationRules';
import type { RegistrationStepProps } from './registrationSlot';
import styles from './LoginForm.module.css';
import own from './Registration.module.css';

const staffText = 'Доступ к компании, которая уже в Velmo';

/** A legal page of the public site; the desktop program opens it in a window of its own. */
function LegalLink({ path, children }: { path: string; children: ReactNode }) {
  const desktop = useDesktopShell();
  return desktop ? (
    <a href={`${buildSettings.publicWebOrigin}${path}`} target="_blank" rel="noopener noreferrer">
      {children}
    </a>
  ) : (
    <a href={path}>{children}</a>
  );
}

export function RoleStep({ flow }: RegistrationStepProps) {
  const { state, registration } = flow;
  const name = useId();
  const roles: RegistrationRole[] = state.methods?.companyCreation ? ['staff', 'company'] : ['staff'];
  return (
    <form className={styles.form} onSubmit={submitWith(registration.continueRegistration)} noValidate>
      <fieldset className={own.roles}>
        <legend>
          <VisuallyHidden>Роль</VisuallyHidden>
        </legend>
        {roles.map((role) => (
          <label key={role} className={own.role}>
            <input
              type="radio"
              name={name}
              value={role}
              checked={state.role === role}
              onChange={() => registration.chooseRole(role)}
            />
            <span>
              <span className={own.roleTitle}>{roleLabels[role]}</span>
              {role === 'staff' && <span className={own.roleText}>{staffText}</span>}
            </span>
          </label>
        ))}
      </fieldset>
      <p className={own.note}>
        Управляющие компании и ТСЖ подключаются по приглашению обслуживающей организации.
      </p>
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Загрузка…">
        Продолжить регистрацию
      </Button>
    </form>
  );
}

export function SignupEmailStep({ flow }: RegistrationStepProps) {
  const { state, registration } = flow;
  return (
    <form className={styles.form} onSubmit={submitWith(registration.submitSignupEmail)} noValidate>
      <TextField
        {...bindField(flow, 'name')}
        label="Имя и фамилия"
        size="l"
        autoComplete="name"
        maxLength={150}
      />
      <TextField
        {...bindField(flow, 'email')}
        label="Почта"
        size="l"
        type="email"
        inputMode="email"
        autoComplete="email"
        spellCheck={false}
        placeholder="name@company.ru"
      />
      <PasswordStrength {...bindField(flow, 'password')} label="Пароль" size="l" />
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Отправка кода…">
        Получить код
      </Button>
      <p className={own.note}>
        Продолжая, вы принимаете <LegalLink path="/legal/acceptable-use/">правила использования</LegalLink> и{' '}
        <LegalLink path="/legal/privacy/">политику конфиденциальности</LegalLink>.
      </p>
    </form>
  );
}

export function SignupCodeStep({ flow }: RegistrationStepProps) {
  const { state, registration } = flow;
  return (
    <form className={styles.form} onSubmit={submitWith(() => registration.submitSignupCode())} noValidate>
      <CodeField flow={flow} desktop={false} onComplete={(code) => registration.submitSignupCode(code)} />
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Создание аккаунта…">
        Создать аккаунт
      </Button>
      <div className={styles.resend} aria-live="polite">
        {flow.countdownSeconds > 0 ? (
          <span className={styles.muted}>
            Повторная отправка через {countdownText(flow.countdownSeconds)}
          </span>
        ) : (
          <StepLink onClick={registration.resendSignupCode} disabled={state.busy}>
            Отправить код повторно
          </StepLink>
        )}
      </div>
    </form>
  );
}

export function RegisterStep({ flow }: RegistrationStepProps) {
  const { state, set, registration } = flow;
  const requisites = state.requisites;
  const setRequisite = (field: 'legal_name' | 'kpp' | 'ogrn' | 'legal_address', value: string) =>
    set({
      requisites: {
        inn: requisites?.inn ?? state.inn,
        legal_name: null,
        short_name: null,
        kpp: null,
        ogrn: null,
        legal_address: null,
        director_full_name: null,
        director_post: null,
        status: null,
        ...requisites,
        [field]: value === '' ? null : value,
      },
    });
  return (
    <form className={styles.form} onSubmit={submitWith(registration.createCompany)} noValidate>
      <div className={own.innRow}>
        <TextField
          id={fieldIds.inn}
          label="ИНН организации или ИП"
          size="l"
          inputMode="numeric"
          autoComplete="off"
          value={state.inn}
          invalid={isInvalid(flow, 'inn')}
          onChange={(event) => registration.setInn(event.target.value)}
        />
        <Button variant="secondary" size="l" onClick={registration.lookupInn} disabled={state.busy}>
          Заполнить по ИНН
        </Button>
      </div>
      {state.lookupNote && (
        <p className={own.lookupNote} role="status">
          {state.lookupNote}
        </p>
      )}
      <TextField {...bindField(flow, 'companyName')} label="Название компании" size="l" maxLength={300} />
      <TextField
        {...bindField(flow, 'name')}
        label="Имя и фамилия"
        size="l"
        autoComplete="name"
        maxLength={150}
      />
      <TextField
        label="Руководитель, ФИО"
        size="l"
        hint="Можно заполнить позже"
        maxLength={200}
        value={state.head}
        onChange={(event) => set({ head: event.target.value })}
      />
      <details className={own.requisites}>
        <summary>Реквизиты компании</summary>
        <div className={own.requisitesFields}>
          <TextField
            label="Полное название"
            value={requisites?.legal_name ?? ''}
            onChange={(event) => setRequisite('legal_name', event.target.value)}
          />
          <TextField
            label="КПП"
            inputMode="numeric"
            maxLength={9}
            value={requisites?.kpp ?? ''}
            onChange={(event) => setRequisite('kpp', event.target.value.replace(/\D/g, ''))}
          />
          <TextField
            label="ОГРН или ОГРНИП"
            inputMode="numeric"
            maxLength={15}
            value={requisites?.ogrn ?? ''}
            onChange={(event) => setRequisite('ogrn', event.target.value.replace(/\D/g, ''))}
          />
          <TextField
            label="Юридический адрес"
            value={requisites?.legal_address ?? ''}
            onChange={(event) => setRequisite('legal_address', event.target.value)}
          />
        </div>
      </details>
      <FormError message={state.error} />
      <Button type="submit" size="l" fullWidth loading={state.busy} loadingLabel="Создание компании…">
        Создать компанию
      </Button>
      <p className={own.note}>
        Компания работает в Velmo на условиях <LegalLink path="/legal/offer/">оферты</LegalLink> и{' '}
        <LegalLink path="/legal/privacy/">политики конфиденциальности</LegalLink>.
      </p>
    </form>
  );
}

export function DoneStep({ flow }: RegistrationStepProps) {
  return (
    <div className={styles.form}>
      <div className={styles.sentIllustration} aria-hidden>
        <IconMail size={28} />
      </div>
      <Button size="l" fullWidth variant="secondary" onClick={() => flow.navigate('email')}>
        Вернуться ко входу
      </Button>
    </div>
  );
}
