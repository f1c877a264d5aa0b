import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeShell } from '../../../test/fakeShell';
import { callActivityStore } from '../../calls/callActivity';
import '../bridge/shellBridge';
import { DesktopUpdateDialog } from './DesktopUpdateDialog';
import {
  createUpdateController,
  installFailedText,
  relaunchFailedText,
  updateCheckIntervalMs,
} from './updateController';

const record = { rid: 7, currentVersion: '1.0.4', version: '1.0.5', date: null, body: 'Исправления' };
const sixHours = updateCheckIntervalMs;

/** Lets answered bridge calls and the renders they cause run through. */
async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

const press = (name: string) => act(() => fireEvent.click(screen.getByRole('button', { name })));
const dialog = () => screen.queryByRole('dialog');
const progressBar = () => screen.queryByRole('progressbar', { name: 'Обновление приложения' });

let shell: FakeShell;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  window.history.replaceState(null, '', '/cabinet/');
  callActivityStore.setState({ personalCall: false, groupVideoChat: false });
  shell = new FakeShell().install();
});

afterEach(() => {
  FakeShell.remove();
  vi.useRealTimers();
});

/** Mounts the dialog in the shell and answers the first check with an update. */
async function offered(props: Parameters<typeof DesktopUpdateDialog>[0] = {}) {
  const view = render(<DesktopUpdateDialog {...props} />);
  await settle();
  shell.last('updater|check').resolve(record);
  await settle();
  return view;
}

describe('DesktopUpdateDialog in the desktop program', () => {
  it('offers, downloads with progress, installs and relaunches', async () => {
    render(<DesktopUpdateDialog />);
    expect(dialog()).toBeNull();
    await settle();
    expect(shell.of('updater|check')).toHaveLength(1);
    expect(shell.last('updater|check').payload).toEqual({});
    shell.last('updater|check').resolve(record);
    await settle();

    const offer = screen.getByRole('dialog', { name: 'Новая версия Velmo' });
    expect(offer).toHaveAccessibleDescription('После установки потребуется перезапуск.');
    expect(screen.getByText('Версия 1.0.5')).toBeVisible();
    expect(offer.querySelector('[data-symbol="download"]')).not.toBeNull();

    await press('Обновить приложение');
    const install = shell.last('updater|download_and_install');
    expect(install.payload.rid).toBe(7);
    expect(screen.getByRole('dialog')).toHaveAccessibleDescription('Загрузка и установка обновления…');
    expect(screen.getByRole('button', { name: 'Позже' })).toBeDisabled();
    expect(progressBar()).toBeNull();

    shell.send(install, 'onEvent', { event: 'Started', data: { contentLength: 1000 } });
    shell.send(install, 'onEvent', { event: 'Progress', data: { chunkLength: 250 } });
    await settle();
    expect(progressBar()).toHaveAttribute('aria-valuenow', '25');
    shell.send(install, 'onEvent', { event: 'Progress', data: { chunkLength: 900 } });
    await settle();
    expect(progressBar()).toHaveAttribute('aria-valuenow', '100');
    shell.send(install, 'onEvent', { event: 'Finished' });
    install.resolve(null);
    await settle();

    const ready = screen.getByRole('dialog', { name: 'Обновление готово' });
    expect(ready).toHaveAccessibleDescription(
      'Обновление установлено. Сохраните работу и перезапустите приложение.',
    );
    expect(ready.querySelector('[data-symbol="check"]')).not.toBeNull();
    await press('Перезапустить');
    expect(shell.of('process|restart')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Позже' })).toBeDisabled();

    // A relaunch that fails says so and may be tried again; the update stays installed.
    shell.last('process|restart').reject('spawn failed');
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent(relaunchFailedText);
    expect(screen.getByRole('dialog', { name: 'Обновление готово' })).toBeVisible();
    await press('Перезапустить');
    expect(shell.of('process|restart')).toHaveLength(2);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows no progress bar while the download reports no size', async () => {
    await offered();
    await press('Обновить приложение');
    const install = shell.last('updater|download_and_install');
    shell.send(install, 'onEvent', { event: 'Started', data: { contentLength: null } });
    shell.send(install, 'onEvent', { event: 'Progress', data: { chunkLength: 4096 } });
    await settle();
    expect(progressBar()).toBeNull();
    install.resolve(null);
    await settle();
    expect(screen.getByRole('dialog', { name: 'Обновление готово' })).toBeVisible();
  });

  it('a failed install offers the update again with the failure text', async () => {
    await offered();
    await press('Обновить приложение');
    shell.last('updater|download_and_install').reject('The signature verification failed');
    await settle();
    expect(screen.getByRole('dialog', { name: 'Новая версия Velmo' })).toBeVisible();
    expect(screen.getByRole('alert')).toHaveTextContent(installFailedText);
    await press('Обновить приложение');
    expect(shell.of('updater|download_and_install')).toHaveLength(2);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('dismissed, it releases the record and offers again at the next six-hour check', async () => {
    await offered();
    await press('Позже');
    expect(dialog()).toBeNull();
    expect(shell.last('resources|close').payload).toEqual({ rid: 7 });

    await settle(sixHours - 1);
    expect(shell.of('updater|check')).toHaveLength(1);
    await settle(1);
    expect(shell.of('updater|check')).toHaveLength(2);
    shell.last('updater|check').resolve({ ...record, rid: 8 });
    await settle();
    expect(screen.getByRole('dialog', { name: 'Новая версия Velmo' })).toBeVisible();
  });

  it('no further check runs while an update is offered, and a failed or empty check shows nothing', async () => {
    render(<DesktopUpdateDialog />);
    await settle();
    shell.last('updater|check').reject('Could not fetch a valid release JSON from the remote');
    await settle();
    expect(dialog()).toBeNull();
    await settle(sixHours);
    shell.last('updater|check').resolve(null);
    await settle();
    expect(dialog()).toBeNull();
    await settle(sixHours);
    shell.last('updater|check').resolve(record);
    await settle();
    expect(dialog()).not.toBeNull();
    await settle(sixHours * 2);
    expect(shell.of('updater|check')).toHaveLength(3);
  });

  it('cannot be dismissed while downloading', async () => {
    await offered();
    await press('Обновить приложение');
    act(() => {
      fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    });
    expect(screen.getByRole('dialog')).toBeVisible();
    expect(shell.of('resources|close')).toHaveLength(0);
  });

  it('a dismissed installed update stays hidden and is not offered again', async () => {
    await offered();
    await press('Обновить приложение');
    shell.last('updater|download_and_install').resolve(null);
    await settle();
    await press('Позже');
    expect(dialog()).toBeNull();
    expect(shell.of('resources|close')).toHaveLength(0);
    await settle(sixHours * 2);
    expect(shell.of('updater|check')).toHaveLength(1);
  });

  it('unmounting stops the checks and closes the record; a late answer is released unseen', async () => {
    const first = await offered();
    first.unmount();
    expect(shell.last('resources|close').payload).toEqual({ rid: 7 });

    const second = render(<DesktopUpdateDialog />);
    await settle();
    const pending = shell.last('updater|check');
    second.unmount();
    pending.resolve({ ...record, rid: 9 });
    await settle();
    expect(shell.last('resources|close').payload).toEqual({ rid: 9 });
    expect(dialog()).toBeNull();
    const checks = shell.of('updater|check').length;
    await settle(sixHours * 2);
    expect(shell.of('updater|check')).toHaveLength(checks);
  });

  it('in support mode no check runs; switching it on hides an offer', async () => {
    const view = render(<DesktopUpdateDialog enabled={false} />);
    await settle(sixHours);
    expect(shell.of('updater|check')).toHaveLength(0);
    view.rerender(<DesktopUpdateDialog enabled />);
    await settle();
    shell.last('updater|check').resolve(record);
    await settle();
    expect(dialog()).not.toBeNull();
    view.rerender(<DesktopUpdateDialog enabled={false} />);
    await settle();
    expect(dialog()).toBeNull();
    expect(shell.last('resources|close').payload).toEqual({ rid: 7 });
  });

  it('waits for the cabinet: hidden while blocked or in a personal call, no install during a group call', async () => {
    const view = await offered({ blocked: true });
    expect(dialog()).toBeNull();
    view.rerender(<DesktopUpdateDialog blocked={false} />);
    expect(dialog()).not.toBeNull();

    act(() => callActivityStore.setState({ personalCall: true }));
    expect(dialog()).toBeNull();
    act(() => callActivityStore.setState({ personalCall: false, groupVideoChat: true }));
    expect(dialog()).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Обновить приложение' })).toBeDisabled();
    await press('Обновить приложение');
    expect(shell.of('updater|download_and_install')).toHaveLength(0);
    act(() => callActivityStore.setState({ groupVideoChat: false }));
    await press('Обновить приложение');
    expect(shell.of('updater|download_and_install')).toHaveLength(1);
  });

  it('ignores the preview parameter', async () => {
    window.history.replaceState(null, '', '/cabinet/?previewUpdate=1');
    render(<DesktopUpdateDialog />);
    await settle();
    expect(dialog()).toBeNull();
    expect(shell.of('updater|check')).toHaveLength(1);
  });
});

describe('DesktopUpdateDialog in a browser', () => {
  beforeEach(() => FakeShell.remove());

  it('shows nothing and asks nothing without the preview parameter', async () => {
    render(<DesktopUpdateDialog />);
    await settle(sixHours);
    expect(dialog()).toBeNull();
    expect(shell.calls).toHaveLength(0);
  });

  it('previews the update: 20 % every 300 ms, then "Перезапустить" only closes', async () => {
    window.history.replaceState(null, '', '/cabinet/?previewUpdate=1');
    render(<DesktopUpdateDialog />);
    await settle();
    expect(screen.getByRole('dialog', { name: 'Новая версия Velmo' })).toBeVisible();
    await press('Обновить приложение');
    const seen: (string | null)[] = [];
    for (let step = 0; step < 4; step += 1) {
      await settle(300);
      seen.push(progressBar()?.getAttribute('aria-valuenow') ?? null);
    }
    expect(seen).toEqual(['20', '40', '60', '80']);
    await settle(299);
    expect(screen.getByRole('dialog', { name: 'Новая версия Velmo' })).toBeVisible();
    await settle(1);
    expect(screen.getByRole('dialog', { name: 'Обновление готово' })).toBeVisible();
    await press('Перезапустить');
    expect(dialog()).toBeNull();
    expect(shell.calls).toHaveLength(0);
  });
});

describe('update checks of a test build', () => {
  it('never run on the "test" desktop channel', async () => {
    const loadBridge = vi.fn();
    const controller = createUpdateController({
      inShell: () => true,
      desktopChannel: 'test',
      search: () => '',
      loadBridge,
      callInProgress: () => false,
    });
    controller.attach();
    controller.setEnabled(true);
    await vi.advanceTimersByTimeAsync(sixHours * 2);
    expect(loadBridge).not.toHaveBeenCalled();
    expect(controller.store.getState().status).toBe('idle');
    controller.detach();
  });
});
