// The update dialog's state machine, kept apart from the view so that its timers and bridge calls
// can be driven in tests. One controller lives as long as the dialog.
import { createStore, type Store } from '../../store/createStore';
import type { ShellBridge } from '../bridge';
import type { DownloadEvent } from '../bridge/types';
import type { Update } from '../bridge/shellBridge';

export type UpdateStatus = 'idle' | 'available' | 'downloading' | 'ready';

export interface UpdateDialogState {
  status: UpdateStatus;
  open: boolean;
  /** The offered version, once known. */
  version: string | null;
  /** Percent 0–100; null until the download's total size is known. */
  progress: number | null;
  error: string;
  preview: boolean;
  relaunching: boolean;
  /** A download or a relaunch runs. */
  busy: boolean;
  checking: boolean;
}

export const updateCheckIntervalMs = 21_600_000;
export const previewStepMs = 300;
export const previewStepPercent = 20;

export const installFailedText = 'Не удалось обновить приложение. Проверьте сеть и повторите.';
export const relaunchFailedText = 'Не удалось перезапустить приложение. Закройте и откройте его заново.';

export interface UpdateEnvironment {
  /** Asked each time the dialog is enabled, never remembered. */
  inShell(): boolean;
  /** The build's desktop channel; "test" switches the checks off. */
  desktopChannel: string;
  /** The page address's query, for the browser preview. */
  search(): string;
  loadBridge(): Promise<ShellBridge>;
  /** Any call of the cabinet in progress: install and relaunch wait. */
  callInProgress(): boolean;
}

export interface UpdateController {
  store: Store<UpdateDialogState>;
  setEnabled(enabled: boolean): void;
  install(): void;
  relaunch(): void;
  dismiss(): void;
  /** The dialog is mounted (again). */
  attach(): void;
  /** The dialog is gone: timers stop, late answers are dropped, the update record is released. */
  detach(): void;
}

export const initialUpdateState: UpdateDialogState = {
  status: 'idle',
  open: false,
  version: null,
  progress: null,
  error: '',
  preview: false,
  relaunching: false,
  busy: false,
  checking: false,
};

export function createUpdateController(env: UpdateEnvironment): UpdateController {
  const store = createStore<UpdateDialogState>({ ...initialUpdateState });
  let update: Update | null = null;
  let alive = false;
  let enabled = false;
  // Bumped whenever the dialog is switched off, so answers to calls made before are dropped.
  let generation = 0;
  let checkTimer: ReturnType<typeof setInterval> | undefined;
  let previewTimer: ReturnType<typeof setInterval> | undefined;

  const state = () => store.getState();
  const current = (gen: number) => alive && enabled && gen === generation;

  function release() {
    const held = update;
    update = null;
    held?.close().catch(() => {});
  }

  function stopTimers() {
    clearInterval(checkTimer);
    clearInterval(previewTimer);
    checkTimer = previewTimer = undefined;
  }

  async function check() {
    const s = state();
    if (!alive || !enabled || s.checking || s.busy || s.status !== 'idle') return;
    const gen = generation;
    store.setState({ checking: true });
    try {
      const bridge = await env.loadBridge();
      const found = await bridge.checkForUpdate();
      if (!found) return;
      if (!current(gen)) {
        found.close().catch(() => {});
        return;
      }
      release();
      update = found;
      store.setState({ status: 'available', version: found.version, open: true, error: '', progress: null });
    } catch {
      // A failed check shows nothing; the next one runs at its time.
    } finally {
      if (alive) store.setState({ checking: false });
    }
  }

  function setEnabled(next: boolean) {
    if (!alive || next === enabled) return;
    enabled = next;
    if (!next) {
      generation += 1;
      stopTimers();
      store.setState({
        open: false,
        status: 'idle',
        version: null,
        progress: null,
        error: '',
        preview: false,
      });
      if (!state().busy) release();
      return;
    }
    if (!env.inShell()) {
      if (new URLSearchParams(env.search()).get('previewUpdate') === '1') {
        store.setState({ preview: true, status: 'available', open: true, version: null, error: '' });
      }
      return;
    }
    if (env.desktopChannel === 'test') return;
    void check();
    checkTimer = setInterval(() => void check(), updateCheckIntervalMs);
  }

  function runPreview() {
    previewTimer = setInterval(() => {
      const progress = Math.min(100, (state().progress ?? 0) + previewStepPercent);
      if (progress < 100) {
        store.setState({ progress });
        return;
      }
      clearInterval(previewTimer);
      previewTimer = undefined;
      store.setState({ progress, status: 'ready', busy: false });
    }, previewStepMs);
  }

  async function download(gen: number) {
    let total = 0;
    let received = 0;
    const onEvent = (event: DownloadEvent) => {
      if (!current(gen)) return;
      if (event.event === 'Started') total = event.data?.contentLength ?? 0;
      else if (event.event === 'Progress') received += event.data?.chunkLength ?? 0;
      if (total !== 0) store.setState({ progress: Math.min(100, (received / total) * 100) });
    };
    let installed = false;
    try {
      if (!update) throw new Error('no update to install');
      await update.downloadAndInstall(onEvent);
      installed = true;
    } catch {
      installed = false;
    }
    if (!alive) return;
    if (!current(gen)) {
      store.setState({ busy: false });
      release();
      return;
    }
    store.setState(
      installed
        ? { status: 'ready', busy: false }
        : { status: 'available', busy: false, error: installFailedText },
    );
  }

  function install() {
    const s = state();
    if (!alive || s.busy || s.checking || env.callInProgress() || s.status !== 'available') return;
    store.setState({ status: 'downloading', busy: true, error: '', progress: null });
    if (s.preview) runPreview();
    else void download(generation);
  }

  async function relaunch() {
    const s = state();
    if (!alive || s.busy || s.checking || env.callInProgress() || s.status !== 'ready') return;
    if (s.preview) {
      store.setState({ open: false });
      return;
    }
    store.setState({ relaunching: true, busy: true, error: '' });
    try {
      const bridge = await env.loadBridge();
      await bridge.relaunch();
    } catch {
      if (alive) store.setState({ relaunching: false, busy: false, error: relaunchFailedText });
    }
  }

  function dismiss() {
    const s = state();
    if (!alive || s.busy) return;
    if (s.status === 'ready') {
      // Already installed: it takes effect at the next start, so the dialog stays away until then.
      store.setState({ open: false });
      return;
    }
    store.setState({ open: false, status: 'idle', version: null, progress: null, error: '', preview: false });
    release();
  }

  function attach() {
    alive = true;
  }

  function detach() {
    alive = false;
    enabled = false;
    generation += 1;
    stopTimers();
    release();
    store.setState({ ...initialUpdateState });
  }

  return { store, setEnabled, install, relaunch: () => void relaunch(), dismiss, attach, detach };
}
