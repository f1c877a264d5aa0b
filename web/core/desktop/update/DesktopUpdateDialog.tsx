// The desktop program's offer to update itself, mounted once in the cabinet frame. In a browser it
// does nothing unless the address asks for the preview (?previewUpdate=1).
import { useEffect, useState } from 'react';
import { buildSettings } from '../../config/buildSettings';
import { anyCallInProgress, callActivityStore, useCallActivity } from '../../calls/callActivity';
import { useStore } from '../../store/useStore';
import { Button, Dialog, ProgressBar } from '../../ui';
import { loadShellBridge } from '../bridge';
import { isDesktopShell } from '../shell';
import { createUpdateController, type UpdateDialogState, type UpdateEnvironment } from './updateController';
import { UpdateIllustration } from './UpdateIllustration';
import styles from './DesktopUpdateDialog.module.css';

export interface DesktopUpdateDialogProps {
  /** False in support mode: no check runs and nothing shows. */
  enabled?: boolean;
  /** True while another notice of the cabinet has the user's attention. */
  blocked?: boolean;
}

const pageUpdateEnvironment: UpdateEnvironment = {
  inShell: isDesktopShell,
  desktopChannel: buildSettings.desktopChannel,
  search: () => window.location.search,
  loadBridge: loadShellBridge,
  callInProgress: () => anyCallInProgress(callActivityStore.getState()),
};

const texts = {
  available: { title: 'Новая версия Velmo', text: 'После установки потребуется перезапуск.' },
  downloading: { title: 'Новая версия Velmo', text: 'Загрузка и установка обновления…' },
  ready: {
    title: 'Обновление готово',
    text: 'Обновление установлено. Сохраните работу и перезапустите приложение.',
  },
} as const;

const wholeState = (s: UpdateDialogState) => s;
const personalCallSelector = (a: { personalCall: boolean }) => a.personalCall;
const anyCallSelector = anyCallInProgress;

export function DesktopUpdateDialog({ enabled = true, blocked = false }: DesktopUpdateDialogProps) {
  const [controller] = useState(() => createUpdateController(pageUpdateEnvironment));

  useEffect(() => {
    controller.attach();
    return () => controller.detach();
  }, [controller]);

  useEffect(() => {
    controller.setEnabled(enabled);
  }, [controller, enabled]);

  const state = useStore(controller.store, wholeState);
  const personalCall = useCallActivity(personalCallSelector);
  const callBusy = useCallActivity(anyCallSelector);

  if (state.status === 'idle') return null;
  const visible = state.open && !personalCall && !blocked;
  const status = state.status;
  const { title, text } = texts[status];
  const downloading = status === 'downloading';
  const ready = status === 'ready';

  return (
    <Dialog
      open={visible}
      onOpenChange={(open) => {
        if (!open) controller.dismiss();
      }}
      title={title}
      description={text}
      media={
        <div className={styles.media}>
          <UpdateIllustration ready={ready} />
        </div>
      }
      dismissible={!state.busy}
      footer={
        <>
          <Button
            variant="secondary"
            disabled={downloading || state.relaunching}
            onClick={() => controller.dismiss()}
          >
            Позже
          </Button>
          {ready ? (
            <Button
              loading={state.relaunching}
              loadingLabel="Перезапуск…"
              disabled={callBusy}
              onClick={() => controller.relaunch()}
            >
              Перезапустить
            </Button>
          ) : (
            <Button
              loading={downloading}
              loadingLabel="Загрузка и установка обновления…"
              disabled={callBusy && !downloading}
              onClick={() => controller.install()}
            >
              Обновить приложение
            </Button>
          )}
        </>
      }
    >
      <div className={styles.details} data-testid="desktop-update" data-status={status}>
        {state.version && <p className={styles.version}>{`Версия ${state.version}`}</p>}
        {downloading && state.progress !== null && (
          <ProgressBar label="Обновление приложения" value={state.progress} />
        )}
        {state.error && (
          <p role="alert" className={styles.error}>
            {state.error}
          </p>
        )}
      </div>
    </Dialog>
  );
}
