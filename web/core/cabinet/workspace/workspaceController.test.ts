import { describe, expect, it, vi } from 'vitest';
import { createWorkspaceController, type WorkspaceHost } from './workspaceController';

/** A browser history and scroll position in memory. */
function fakeHost(start: string) {
  const entries = [start];
  let index = 0;
  let scroll = 0;
  const host: WorkspaceHost & { entries: string[]; go(step: number): void; setScroll(y: number): void } = {
    entries,
    currentAddress: () => entries[index],
    pushAddress: vi.fn((address: string) => {
      entries.splice(index + 1, entries.length, address);
      index += 1;
    }),
    replaceAddress: vi.fn((address: string) => {
      entries[index] = address;
    }),
    leave: vi.fn(),
    scrollY: () => scroll,
    scrollTo: vi.fn((y: number) => {
      scroll = y;
    }),
    back: () => host.go(-1),
    forward: () => host.go(1),
    go(step) {
      index += step;
    },
    setScroll(y) {
      scroll = y;
    },
  };
  return host;
}

describe('workspace history', () => {
  it('corrects a page loaded without the folder slash in place', () => {
    const host = fakeHost('/cabinet/objects?x=1');
    createWorkspaceController(host);
    expect(host.entries).toEqual(['/cabinet/objects/?x=1']);
    expect(host.pushAddress).not.toHaveBeenCalled();
  });

  it('pushes each change, replaces corrections, and follows back and forward without writing', () => {
    const host = fakeHost('/cabinet/');
    const workspace = createWorkspaceController(host);
    workspace.open('/cabinet/objects/');
    workspace.open('/cabinet/tickets/');
    workspace.open('/cabinet/tickets/?status=new', { replace: true });
    expect(host.entries).toEqual(['/cabinet/', '/cabinet/objects/', '/cabinet/tickets/?status=new']);

    host.go(-1);
    workspace.followHistory();
    expect(workspace.state.getState().activeId).toBe('objects');
    host.go(1);
    workspace.followHistory();
    expect(workspace.state.getState().activeId).toBe('tickets');
    expect(host.pushAddress).toHaveBeenCalledTimes(2);

    // Returning to a tab from the sidebar writes its kept address.
    workspace.open('/cabinet/objects', { fromSidebar: true });
    expect(host.entries.at(-1)).toBe('/cabinet/objects/');
    // Nothing is written when the address stays the same.
    workspace.open('/cabinet/objects', { fromSidebar: true });
    expect(host.pushAddress).toHaveBeenCalledTimes(3);
  });

  it('leaves the page for addresses outside the cabinet', () => {
    const host = fakeHost('/cabinet/');
    const workspace = createWorkspaceController(host);
    workspace.open('/legal/privacy/');
    workspace.open('https://example.org/cabinet/');
    expect(host.leave).toHaveBeenNthCalledWith(1, `${window.location.origin}/legal/privacy/`);
    expect(host.leave).toHaveBeenNthCalledWith(2, 'https://example.org/cabinet/');
    expect(workspace.state.getState().tabs).toHaveLength(1);
  });

  it('keeps the scroll position of the tab that is left', () => {
    const host = fakeHost('/cabinet/');
    const workspace = createWorkspaceController(host);
    workspace.open('/cabinet/objects/');
    host.setScroll(420);
    workspace.open('/cabinet/tickets/');
    expect(workspace.savedScroll('objects')).toBe(420);
    expect(workspace.savedScroll('tickets')).toBe(0);
  });

  it('closing writes the newly active address and forgets the page companions of the tab', () => {
    const host = fakeHost('/cabinet/');
    const workspace = createWorkspaceController(host);
    workspace.open('/cabinet/objects/?page=2');
    workspace.setMeta('objects', { title: 'Объекты — Кабинет', counter: 3 });
    workspace.close('objects');
    expect(host.entries.at(-1)).toBe('/cabinet/');
    expect(workspace.meta.getState().byTab).toEqual({});
  });
});
