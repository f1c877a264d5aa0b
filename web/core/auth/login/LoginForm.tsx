// The sign-in page ("/login/"): the form with its steps, and the phone QR panel beside it.
import { useEffect, useRef } from 'react';
import { BrandMark, Button } from '../../ui';
import { useDesktopShell } from '../../desktop/shell';
import { InAppLink } from '../../navigation/InAppLink';
import { buildSettings } from '../../config/buildSettings';
import {
  CodeStep,
  CompanyStep,
  EmailStep,
  PasswordStep,
  ProviderStep,
  ResetSentStep,
  ResetStep,
  SecondPasswordStep,
  TotpStep,
  useFocusInvalid,
} from './LoginSteps';
import { PhonePanel } from './PhonePanel';
import { roleLabels } from './registrationRules';
import { registrationAvailable, registrationViews } from './registrationSlot';
import { footerPrompt, stepDescription, stepHeadings, type Step } from './steps';
import { useLoginFlow, type LoginFlow } from './useLoginFlow';
import { usePhoneSignIn } from './usePhoneSignIn';
import styles from './LoginForm.module.css';

function StepBody({ step, flow, desktop }: { step: Step; flow: LoginFlow; desktop: boolean }) {
  const props = { flow, desktop };
  switch (step) {
    case 'email':
      return <EmailStep {...props} />;
    case 'code':
      return <CodeStep {...props} />;
    case 'password':
      return <PasswordStep {...props} />;
    case 'reset':
      return <ResetStep {...props} />;
    case 'resetSent':
      return <ResetSentStep {...props} />;
    case 'totp':
      return <TotpStep {...props} />;
    case 'company':
      return <CompanyStep {...props} />;
    case 'provider':
      return <ProviderStep {...props} />;
    case 'secondPassword':
      return <SecondPasswordStep {...props} />;
    default: {
      const View = registrationViews[step];
      return View ? <View flow={flow} /> : <EmailStep {...props} />;
    }
  }
}

function LegalLinks({ desktop }: { desktop: boolean }) {
  // The legal pages live on the public site; the desktop program opens them in a window of their own.
  const target = desktop ? { target: '_blank', rel: 'noopener noreferrer' } : {};
  const base = desktop ? buildSettings.publicWebOrigin : '';
  return (
    <nav className={styles.legal} aria-label="Документы">
      <a href={`${base}/legal/terms/`} {...target}>
        Правила использования
      </a>
      <a href={`${base}/legal/privacy/`} {...target}>
        Конфиденциальность
      </a>
    </nav>
  );
}

export default function LoginForm() {
  const desktop = useDesktopShell();
  const registration = registrationAvailable();
  const flow = useLoginFlow({ desktop, registration });
  const { state } = flow;

  useFocusInvalid(flow);

  // Focus follows the step to its heading, so a screen reader announces where the person is.
  const heading = useRef<HTMLHeadingElement>(null);
  const firstStep = useRef(true);
  useEffect(() => {
    if (firstStep.current) {
      firstStep.current = false;
      return;
    }
    heading.current?.focus();
  }, [state.step]);

  const phone = usePhoneSignIn({
    onFirstStep: state.step === 'email',
    busy: state.busy,
    onApproved: flow.phoneApproved,
  });

  const description = stepDescription(state.step, {
    email: state.email.trim(),
    recovery: state.recovery,
    provider: state.provider,
    hint: state.hint,
    roleLabel: roleLabels[state.role],
  });
  const prompt = footerPrompt(state.step);
  const home = desktop ? '/cabinet/' : '/';

  return (
    <div className={styles.page}>
      <header className={styles.header}>
        {/* Inside the desktop program the cabinet opens in place; in a browser these are plain links. */}
        <InAppLink
          href={home}
          inApp={desktop}
          className={styles.brandLink}
          aria-label={desktop ? 'Velmo, в кабинет' : 'Velmo, на главную'}
        >
          <BrandMark />
        </InAppLink>
        <InAppLink href={home} inApp={desktop} className={styles.homeLink}>
          {desktop ? 'В кабинет' : 'На сайт'}
        </InAppLink>
      </header>

      <main className={styles.main}>
        <div className={styles.card}>
          <section className={styles.formColumn} aria-labelledby="login-heading" data-step={state.step}>
            <h1 id="login-heading" ref={heading} tabIndex={-1} className={styles.heading}>
              {stepHeadings[state.step]}
            </h1>
            {description !== null && (
              <p className={styles.description}>
                {description}
                {(state.step === 'code' || state.step === 'signupCode') && (
                  <>
                    {' '}
                    <Button
                      variant="link"
                      onClick={() =>
                        flow.navigate(state.step === 'code' ? 'email' : 'signupEmail', { email: state.email })
                      }
                    >
                      Изменить почту
                    </Button>
                  </>
                )}
                {state.step === 'signupEmail' && (
                  <>
                    {' '}
                    <Button variant="link" onClick={() => flow.navigate('role')}>
                      Изменить роль
                    </Button>
                  </>
                )}
              </p>
            )}
            <StepBody step={state.step} flow={flow} desktop={desktop} />
            {prompt === 'register' && registration && (
              <p className={styles.prompt}>
                Впервые в Velmo?{' '}
                <Button variant="link" onClick={() => flow.navigate('role')}>
                  Регистрация
                </Button>
              </p>
            )}
            {prompt === 'signIn' && (
              <p className={styles.prompt}>
                Уже есть аккаунт?{' '}
                <Button variant="link" onClick={() => flow.navigate('email')}>
                  Войти
                </Button>
              </p>
            )}
          </section>
          {phone.shown && (
            <PhonePanel
              step={state.step}
              view={phone.view}
              onRestart={phone.restart}
              onBackToStart={() => flow.navigate('email', { email: state.email })}
            />
          )}
        </div>
      </main>

      <footer className={styles.footer}>
        <span>© Velmo</span>
        <LegalLinks desktop={desktop} />
      </footer>
    </div>
  );
}
