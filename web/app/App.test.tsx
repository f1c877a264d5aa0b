import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { pageNavigation } from '../core/auth/pageNavigation';
import { inAppLocation } from '../core/navigation/inAppNavigation';
import { App } from './App';

describe('in-app navigation', () => {
  beforeEach(() => {
    vi.stubGlobal('scrollTo', () => {});
    return () => {
      vi.unstubAllGlobals();
      vi.restoreAllMocks();
    };
  });

  it('changes the page without loading one, and back returns to it', async () => {
    window.history.replaceState(null, '', '/desktop-preview/');
    inAppLocation.setState({ pathname: '/desktop-preview/' });
    const marker = Symbol('same document');
    (window as unknown as Record<symbol, boolean>)[marker] = true;
    // Without an account the cabinet sends the visitor to sign in: that is how it shows it has started.
    const signIn = vi.spyOn(pageNavigation, 'replace').mockImplementation(() => {});
    render(<App />);

    const open = await screen.findByRole('link', { name: 'Открыть Velmo' });
    expect(open).toHaveAttribute('href', '/cabinet/');
    act(() => {
      fireEvent.click(open);
    });
    await waitFor(() => expect(signIn).toHaveBeenCalledWith('/login/?next=%2Fcabinet%2F'));
    expect(screen.queryByRole('link', { name: 'Открыть Velmo' })).toBeNull();
    expect(window.location.pathname).toBe('/cabinet/');
    expect(document.title).toBe('Кабинет — Velmo');
    expect((window as unknown as Record<symbol, boolean>)[marker]).toBe(true);

    await act(async () => {
      window.history.back();
      await new Promise((resolve) => window.addEventListener('popstate', resolve, { once: true }));
    });
    expect(await screen.findByRole('heading', { name: 'Работа и общение в одном окне' })).toBeVisible();
    expect(document.title).toBe('Velmo');
  });

  it('leaves modified clicks to the browser', async () => {
    window.history.replaceState(null, '', '/desktop-preview/');
    inAppLocation.setState({ pathname: '/desktop-preview/' });
    render(<App />);
    const open = await screen.findByRole('link', { name: 'Открыть Velmo' });
    let leftToBrowser = false;
    // Seen after the page's own handlers; then stopped, as the test document cannot load another.
    const watch = (event: Event) => {
      leftToBrowser = !event.defaultPrevented;
      event.preventDefault();
    };
    window.addEventListener('click', watch, { once: true });
    open.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true }));
    expect(leftToBrowser).toBe(true);
    expect(window.location.pathname).toBe('/desktop-preview/');
  });
});
