// The workspace in a page: pages stay alive in hidden tabs, rights are checked before a page opens,
// links open in tabs, and the tab strip answers the keyboard.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeServer, jsonResponse, resetBrowser } from '../../../test/clientHarness';

let capabilities: { version: number; perms: string[] } | null;

/** Loads the cabinet's modules afresh and opens the workspace over a registry of test pages. */
async function loadWorkspace() {
  vi.resetModules();
  const [
    { CabinetWorkspace },
    { WorkspacePanes },
    { TabStrip },
    { capabilitiesStore },
    areasModule,
    context,
  ] = await Promise.all([
    import('./CabinetWorkspace'),
    import('./WorkspacePanes'),
    import('../frame/TabStrip'),
    import('../access/capabilitiesStore'),
    import('../areas'),
    import('./WorkspaceContext'),
  ]);
  const { useWorkspace, usePageCounter, usePageTitle } = context;
  function CountingPage() {
    const { url, active } = useWorkspace();
    const [clicks, setClicks] = useState(0);
    usePageTitle(`Страница ${url}`);
    usePageCounter(clicks);
    return (
      <div data-testid={`page ${url}`} data-active={String(active)}>
        <button type="button" onClick={() => setClicks((n) => n + 1)}>
          Нажато {clicks}
        </button>
        <a href="/cabinet/tickets/view/?id=7">Заявка 7</a>
      </div>
    );
  }
  function Broken(): never {
    throw new Error('render failed');
  }
  const page = (path: string, instance?: string, component = CountingPage) => ({
    path,
    title: path,
    instance,
    load: () => Promise.resolve({ default: component }),
  });
  const areas = areasModule.buildAreaRegistry([
    areasModule.defineArea({
      name: 'test',
      pages: [
        // The home page belongs to an area too; here a placeholder stands for it.
        { path: '/cabinet/', title: 'Главная' },
        page('/cabinet/objects/'),
        page('/cabinet/tickets/', 'tickets'),
        page('/cabinet/tickets/view/', 'tickets'),
        page('/cabinet/work/inspections/'),
        page('/cabinet/team/', undefined, Broken),
        { path: '/cabinet/fleet/', title: 'Автопарк' },
      ],
      rights: [
        { prefix: '/cabinet/objects', rights: ['objects.list'], section: 'объекты' },
        { prefix: '/cabinet/tickets', rights: ['tickets.list'], section: 'заявки' },
        { prefix: '/cabinet/work/inspections', rights: ['inspection.view'], section: 'осмотры' },
      ],
    }),
  ]);
  render(
    <CabinetWorkspace areas={areas}>
      <TabStrip />
      <WorkspacePanes />
    </CabinetWorkspace>,
  );
  return { capabilitiesStore };
}

beforeEach(() => {
  capabilities = { version: 1, perms: ['objects.list', 'tickets.list', 'maintenance.view'] };
  fakeServer((request) =>
    request.path === '/users/me/capabilities' && capabilities
      ? jsonResponse(200, { ...capabilities, performer_role_slugs: null })
      : jsonResponse(503, { code: 'server/unavailable', message: 'Недоступно' }),
  );
  window.history.replaceState(null, '', '/cabinet/');
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(window, 'scrollTo').mockImplementation(() => undefined);
});

afterEach(() => {
  resetBrowser();
});

const tab = (name: string) => screen.getByRole('tab', { name: new RegExp(`^${name}`) });

describe('CabinetWorkspace', () => {
  it('keeps hidden tabs alive and inert, and one tickets page across its addresses', async () => {
    window.history.replaceState(null, '', '/cabinet/objects/');
    const { capabilitiesStore } = await loadWorkspace();
    await act(() => capabilitiesStore.load());
    const user = userEvent.setup();

    await user.click(await screen.findByRole('button', { name: 'Нажато 0' }));
    await user.click(screen.getByRole('link', { name: 'Заявка 7' }));
    expect(window.location.pathname + window.location.search).toBe('/cabinet/tickets/view/?id=7');
    const ticketPage = await screen.findByTestId('page /cabinet/tickets/view/?id=7');
    await user.click(within(ticketPage).getByRole('button'));
    await user.click(within(ticketPage).getByRole('button'));

    // The objects page kept its state while hidden, and its panel is inert.
    const objects = screen.getByTestId('page /cabinet/objects/');
    expect(objects.closest('[role="tabpanel"]')).toHaveAttribute('hidden');
    expect(objects.closest('[role="tabpanel"]')).toHaveAttribute('inert');
    expect(objects).toHaveTextContent('Нажато 1');
    // The active page's counter sits beside its tab; its title is the document's.
    expect(tab('Заявки')).toHaveTextContent('2');
    expect(document.title).toBe('Страница /cabinet/tickets/view/?id=7');

    // The list of the same tab keeps the page instance (and its state).
    act(() => {
      window.history.pushState(null, '', '/cabinet/tickets/');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    expect(await screen.findByTestId('page /cabinet/tickets/')).toHaveTextContent('Нажато 2');
  });

  it('checks the rights before a page opens', async () => {
    capabilities = null;
    window.history.replaceState(null, '', '/cabinet/work/inspections/');
    const { capabilitiesStore } = await loadWorkspace();
    const user = userEvent.setup();
    expect(screen.getByText('Загрузка доступа…')).toBeInTheDocument();

    capabilities = { version: 1, perms: ['maintenance.view'] };
    await user.click(screen.getByRole('button', { name: 'Повторить' }));
    expect(await screen.findByText('Недостаточно прав')).toBeInTheDocument();
    expect(
      screen.getByText('Нет доступа в осмотры. Доступ выдает администратор компании.'),
    ).toBeInTheDocument();
    expect(capabilitiesStore.getState().ready).toBe(true);
  });

  it('says so for unknown pages, pages not built yet and pages that fail', async () => {
    const { capabilitiesStore } = await loadWorkspace();
    await act(() => capabilitiesStore.load());
    const user = userEvent.setup();
    act(() => {
      window.history.pushState(null, '', '/cabinet/nowhere/');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    expect(await screen.findByText('Раздел недоступен.')).toBeInTheDocument();
    act(() => {
      window.history.pushState(null, '', '/cabinet/fleet/');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await waitFor(() =>
      expect(document.getElementById('workspace-panel-fleet')).toHaveTextContent(/^Автопарк.*еще не готов/),
    );
    act(() => {
      window.history.pushState(null, '', '/cabinet/team/');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    const failure = await screen.findByRole('alert');
    expect(failure).toHaveTextContent('Не удалось открыть раздел.');
    await user.click(screen.getByRole('button', { name: 'Повторить' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Не удалось открыть раздел.');
  });

  it('moves and closes tabs with the keyboard, but never closes the home tab', async () => {
    window.history.replaceState(null, '', '/cabinet/objects/');
    const { capabilitiesStore } = await loadWorkspace();
    await act(() => capabilitiesStore.load());
    await userEvent.setup().click(screen.getByRole('tab', { name: 'Объекты' }));
    act(() => {
      window.history.pushState(null, '', '/cabinet/tickets/');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    tab('Заявки').focus();

    fireEvent.keyDown(tab('Заявки'), { key: 'ArrowRight' });
    expect(tab('Главная')).toHaveFocus();
    expect(tab('Главная')).toHaveAttribute('aria-selected', 'true');
    fireEvent.keyDown(tab('Главная'), { key: 'Delete' });
    expect(screen.getAllByRole('tab')).toHaveLength(3);
    fireEvent.keyDown(tab('Главная'), { key: 'End' });
    fireEvent.keyDown(tab('Заявки'), { key: 'Delete' });
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['Главная', 'Объекты']);
    await waitFor(() => expect(tab('Объекты')).toHaveFocus());
    expect(screen.getByRole('button', { name: 'Закрыть вкладку «Объекты»' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Закрыть вкладку «Главная»/ })).toBeNull();
  });
});
