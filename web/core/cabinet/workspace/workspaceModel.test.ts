import { describe, expect, it } from 'vitest';
import {
  closeTab,
  isBareSection,
  openAddress,
  startWorkspace,
  tabAfterMove,
  type WorkspaceState,
} from './workspaceModel';

const tabs = (state: WorkspaceState) => state.tabs.map((tab) => `${tab.id} ${tab.url}`);

function openAll(...addresses: string[]): WorkspaceState {
  return addresses.reduce((state, address) => openAddress(state, address), startWorkspace('/cabinet/'));
}

describe('starting the workspace', () => {
  it('opens the home tab and the address of the page load', () => {
    expect(tabs(startWorkspace('/cabinet/'))).toEqual(['home /cabinet/']);
    const state = startWorkspace('/cabinet/tickets/view?id=7');
    expect(tabs(state)).toEqual(['home /cabinet/', 'tickets /cabinet/tickets/view/?id=7']);
    expect(state.activeId).toBe('tickets');
    expect(state.tabs[1].title).toBe('Заявки');
  });
});

describe('opening addresses', () => {
  it('appends a tab per section and moves an open section to the new address', () => {
    const state = openAll('/cabinet/objects/', '/cabinet/tickets/', '/cabinet/tickets/view/?id=3');
    expect(tabs(state)).toEqual([
      'home /cabinet/',
      'objects /cabinet/objects/',
      'tickets /cabinet/tickets/view/?id=3',
    ]);
    expect(state.activeId).toBe('tickets');
  });

  it('returns to a tab as it was from the sidebar, even while it is active', () => {
    const state = openAll('/cabinet/tickets/view/?id=3', '/cabinet/objects/');
    const back = openAddress(state, '/cabinet/tickets', { fromSidebar: true });
    expect(back.activeId).toBe('tickets');
    expect(back.tabs[1].url).toBe('/cabinet/tickets/view/?id=3');
    expect(openAddress(back, '/cabinet/tickets', { fromSidebar: true }).tabs[1].url).toBe(
      '/cabinet/tickets/view/?id=3',
    );
  });

  it('a bare section link returns to another tab, but moves the active tab to its list', () => {
    const state = openAll('/cabinet/tickets/view/?id=3', '/cabinet/objects/');
    expect(openAddress(state, '/cabinet/tickets/').tabs[1].url).toBe('/cabinet/tickets/view/?id=3');
    const inTickets = openAddress(state, '/cabinet/tickets/view/?id=3');
    expect(openAddress(inTickets, '/cabinet/tickets/').tabs[1].url).toBe('/cabinet/tickets/');
  });

  it('a link to a list with a query replaces the address of the tab', () => {
    const state = openAll('/cabinet/tickets/view/?id=3', '/cabinet/objects/');
    const next = openAddress(state, '/cabinet/tickets/?status=new');
    expect(next.tabs[1].url).toBe('/cabinet/tickets/?status=new');
    expect(openAddress(state, '/cabinet/tickets', { fromSidebar: true, exact: true }).tabs[1].url).toBe(
      '/cabinet/tickets/',
    );
  });

  it('returns to the chat at its last address', () => {
    const state = openAll('/cabinet/chat/view/?id=9', '/cabinet/objects/');
    const back = openAddress(state, '/cabinet/chat/', { fromSidebar: true });
    expect(back.activeId).toBe('chat');
    expect(back.tabs.find((t) => t.id === 'chat')?.url).toBe('/cabinet/chat/view/?id=9');
  });

  it.each([
    ['/cabinet/tickets/', true],
    ['/cabinet/tickets', true],
    ['/cabinet/company/roles/', true],
    ['/cabinet/tickets/?q=1', false],
    ['/cabinet/work/#plan', false],
    ['/cabinet/tickets/view/', false],
  ])('%s is a bare section: %s', (address, bare) => {
    expect(isBareSection(address)).toBe(bare);
  });
});

describe('closing and moving', () => {
  const state = openAll('/cabinet/objects/', '/cabinet/tickets/', '/cabinet/keys/');

  it('keeps the home tab', () => {
    expect(closeTab(state, 'home')).toBe(state);
  });

  it('activates the tab that takes the index of the closed active one', () => {
    const onObjects = { ...state, activeId: 'objects' };
    expect(closeTab(onObjects, 'objects').activeId).toBe('tickets');
  });

  it('activates the new last tab when the last one is closed', () => {
    const closed = closeTab(state, 'keys');
    expect(closed.activeId).toBe('tickets');
    expect(closed.tabs.map((t) => t.id)).toEqual(['home', 'objects', 'tickets']);
  });

  it('leaves the active tab when another closes', () => {
    expect(closeTab(state, 'objects').activeId).toBe('keys');
  });

  it.each([
    ['keys', 'next', 'home'],
    ['home', 'previous', 'keys'],
    ['tickets', 'first', 'home'],
    ['objects', 'last', 'keys'],
  ] as const)('from %s, %s goes to %s', (from, move, to) => {
    expect(tabAfterMove(state, from, move)).toBe(to);
  });
});
