import { afterEach, describe, expect, it } from 'vitest';
import { linkToTakeOver } from './linkTakeover';

function clickOn(html: string, init: MouseEventInit = {}) {
  document.body.innerHTML = html;
  const target = document.querySelector('[data-click]') as HTMLElement;
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  Object.defineProperty(event, 'target', { value: target });
  return linkToTakeOver(event);
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('link takeover', () => {
  it('takes over same-site cabinet links, and marks those of the sidebar', () => {
    expect(clickOn('<a href="/cabinet/tickets/view/?id=3#log"><span data-click>Заявка</span></a>')).toEqual({
      address: '/cabinet/tickets/view/?id=3#log',
      fromSidebar: false,
    });
    expect(
      clickOn('<nav data-cabinet-sidebar><a data-click href="/cabinet/objects">Объекты</a></nav>'),
    ).toEqual({
      address: '/cabinet/objects',
      fromSidebar: true,
    });
  });

  it.each([
    ['a modifier key', '<a data-click href="/cabinet/objects/">x</a>', { ctrlKey: true }],
    ['another mouse button', '<a data-click href="/cabinet/objects/">x</a>', { button: 1 }],
    ['a download', '<a data-click download href="/cabinet/objects/">x</a>', {}],
    ['another target', '<a data-click target="_blank" href="/cabinet/objects/">x</a>', {}],
    ['another site', '<a data-click href="https://example.org/cabinet/">x</a>', {}],
    ['a page outside the cabinet', '<a data-click href="/legal/privacy/">x</a>', {}],
    ['a look-alike path', '<a data-click href="/cabinetry/">x</a>', {}],
    ['no link at all', '<button data-click>x</button>', {}],
  ])('leaves %s to the browser', (_name, html, init) => {
    expect(clickOn(html, init)).toBeNull();
  });
});
