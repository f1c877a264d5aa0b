import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeShell } from '../../test/fakeShell';
import { Channel, checkForUpdate, invoke } from './bridge/shellBridge';
import { isDesktopShell } from './shell';
import { VersionNote } from './VersionNote';
import { webPushSupported } from './webPush';

afterEach(() => {
  FakeShell.remove();
  vi.unstubAllGlobals();
});

const flush = () => act(async () => {});

describe('where the page runs', () => {
  it.each([
    ['a browser with push', {}, false, true],
    ['the shell', { __SHELL_INTERNALS__: new FakeShell() }, true, false],
    ['a shell announcing itself as __SHELL__', { __SHELL__: {} }, true, false],
  ])('%s', (_where, globals, desktop, push) => {
    vi.stubGlobal('PushManager', class {});
    vi.stubGlobal('Notification', class {});
    Object.defineProperty(navigator, 'serviceWorker', { value: {}, configurable: true });
    Object.assign(window, globals);
    expect(isDesktopShell()).toBe(desktop);
    expect(webPushSupported()).toBe(push);
  });

  it('is asked afresh every time', () => {
    expect(isDesktopShell()).toBe(false);
    new FakeShell().install();
    expect(isDesktopShell()).toBe(true);
  });
});

describe('bridge library', () => {
  it('passes a channel as the shell’s own and delivers its messages', async () => {
    const shell = new FakeShell().install();
    const got: unknown[] = [];
    const sent = invoke('updater|download_and_install', { rid: 3, onEvent: new Channel((m) => got.push(m)) });
    const call = shell.last('updater|download_and_install');
    expect(call.payload.onEvent).toEqual({ id: 1 });
    shell.send(call, 'onEvent', { event: 'Finished' });
    call.resolve(null);
    await expect(sent).resolves.toBeNull();
    expect(got).toEqual([{ event: 'Finished' }]);
  });

  it('closes an update record once', async () => {
    const shell = new FakeShell().install();
    shell.answers.set('updater|check', { rid: 4, currentVersion: '1.0.4', version: '1.0.5' });
    shell.answers.set('resources|close', null);
    const update = await checkForUpdate();
    expect(update?.version).toBe('1.0.5');
    await update!.close();
    await update!.close();
    expect(shell.of('resources|close').map((c) => c.payload)).toEqual([{ rid: 4 }]);
  });

  it('rejects outside the shell', async () => {
    await expect(invoke('app|version')).rejects.toThrow('the desktop bridge is not available');
  });
});

describe('VersionNote', () => {
  it('shows the program’s version after mounting, inside the shell', async () => {
    const shell = new FakeShell().install();
    render(<VersionNote />);
    await flush();
    shell.last('app|version').resolve('1.0.4');
    await flush();
    expect(screen.getByText('Версия 1.0.4')).toBeVisible();
  });

  it('is left out when the version cannot be read, and in a browser', async () => {
    const shell = new FakeShell().install();
    const { unmount } = render(<VersionNote />);
    await flush();
    shell.last('app|version').reject('Command app|version not allowed by ACL');
    await flush();
    expect(screen.queryByTestId('app-version')).toBeNull();
    unmount();

    FakeShell.remove();
    render(<VersionNote />);
    await flush();
    expect(screen.queryByTestId('app-version')).toBeNull();
    expect(shell.of('app|version')).toHaveLength(1);
  });
});
