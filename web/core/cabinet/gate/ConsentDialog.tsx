// The consent to the processing of personal data: the cabinet does not open without it.
import { consentApi } from '../../api/catalog/consentApi';
import { NetError } from '../../api/errors';
import { sessionStore } from '../../auth/sessionStore';
import { Button, Dialog, InlineError, useDialogAction } from '../../ui';
import styles from './ConsentDialog.module.css';

export const privacyPolicyAddress = '/legal/privacy/';

export function ConsentDialog({ onAccepted }: { onAccepted(): void }) {
  const { saving, error, run } = useDialogAction((failure) =>
    failure instanceof NetError && failure.message ? failure.message : 'Не удалось сохранить согласие.',
  );

  const accept = () =>
    run(async () => {
      await consentApi.acceptPdn();
      onAccepted();
    });

  return (
    <Dialog
      open
      dismissible={false}
      title="Согласие на обработку данных"
      footer={
        <>
          <Button variant="secondary" onClick={() => void sessionStore.logout()}>
            Выйти
          </Button>
          <Button loading={saving} loadingLabel="Сохранение…" onClick={() => void accept()}>
            Принять и продолжить
          </Button>
        </>
      }
    >
      <div className={styles.body}>
        <p className={styles.text}>
          Для работы в кабинете необходимо согласие на обработку персональных данных в соответствии с 152-ФЗ.
          Продолжая, вы подтверждаете согласие.
        </p>
        <a className={styles.link} href={privacyPolicyAddress} target="_blank" rel="noopener noreferrer">
          Политика обработки данных
        </a>
        {error && <InlineError message={error} />}
      </div>
    </Dialog>
  );
}
