import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import manifest from '../../public/download-manifest.json';
import DownloadPage from './DownloadPage';
import { choosePlatform, desktopRelease } from './desktopRelease';

describe('platform offered first', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/126.0', 'MacIntel', 'win'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) Safari/605.1.15', 'Win32', 'mac'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X)', '', 'mac'],
    ['Mozilla/5.0 (iPad; CPU OS 17_5)', '', 'mac'],
    ['Mozilla/5.0 (iPod touch; CPU iPhone OS 12_0)', '', 'mac'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Win32', 'win'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'MacPPC', 'mac'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Linux x86_64', 'mac'],
    ['', '', 'mac'],
    ['Something/1.0 (Darwin)', '', 'win'],
  ])('%s on "%s" gives %s', (agent, platform, expected) => {
    expect(choosePlatform(agent, platform)).toBe(expected);
  });
});

describe('download page', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('offers the platform of the browser, with its file, copy button and release line', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 10.0; Win64; x64)');
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    render(<DownloadPage />);

    expect(screen.getByRole('heading', { name: 'Velmo на рабочем столе' })).toBeVisible();
    const link = screen.getByRole('link', { name: 'Скачать .exe' });
    expect(link).toHaveAttribute(
      'href',
      'https://velmo.ru/downloads/desktop-v1.0.4/Velmo_1.0.4_x64-setup.exe',
    );
    expect(screen.getByTestId('download-file')).toHaveTextContent('Velmo_1.0.4_x64-setup.exe');
    expect(screen.getByText('v1.0.4 · x64 · Windows 10/11 · x64')).toBeVisible();

    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Скопировать имя файла' }));
    });
    expect(writeText).toHaveBeenCalledWith('Velmo_1.0.4_x64-setup.exe');
    expect(screen.getByRole('button', { name: 'Скопировано' })).toBeVisible();
    act(() => vi.advanceTimersByTime(1599));
    expect(screen.getByRole('button', { name: 'Скопировано' })).toBeVisible();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('button', { name: 'Скопировать имя файла' })).toBeVisible();

    expect(screen.getByRole('link', { name: 'velmo.apk' })).toHaveAttribute(
      'href',
      'https://velmo.ru/downloads/velmo.apk',
    );
    expect(screen.getByText('Android 8.0+ · временно, в обход магазинов')).toBeVisible();
  });

  it('describes the same release as the static manifest', () => {
    const release = desktopRelease('https://velmo.ru');
    expect(manifest.version).toBe(release.version);
    expect(manifest.tag).toBe(`desktop-v${release.version}`);
    expect(manifest.release_base).toBe(release.base);
    expect(manifest.min_macos).toBe('11.3');
    expect(Number.isNaN(Date.parse(manifest.built_at))).toBe(false);
    for (const id of ['mac', 'win'] as const) {
      expect(manifest.platforms[id]).toEqual({
        file: release.platforms[id].file,
        url: release.platforms[id].url,
      });
    }
  });
});
