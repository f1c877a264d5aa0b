import { describe, expect, it, vi } from 'vitest';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import ForbiddenPage from './ForbiddenPage';
import NotFoundPage from './NotFoundPage';
import ServerErrorPage from './ServerErrorPage';

describe('status pages', () => {
  it.each([
    [ForbiddenPage, '403', 'Доступ ограничен'],
    [NotFoundPage, '404', 'Страница не найдена'],
  ])('%# leads back to the cabinet', (Page, code, title) => {
    render(<Page />);
    expect(screen.getByText(code)).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: title })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'В кабинет' })).toHaveAttribute('href', '/cabinet/');
  });

  it('server error page reloads', async () => {
    const reload = vi.fn();
    vi.stubGlobal('location', { ...window.location, reload });
    render(<ServerErrorPage />);
    await userEvent.click(screen.getByRole('button', { name: 'Повторить загрузку' }));
    expect(reload).toHaveBeenCalledOnce();
    vi.unstubAllGlobals();
  });
});
