// The header over the workspace: the open sections, the page's title and path, its buttons, and room
// for the frame's tools.
import { useCallback, useEffect, useRef, type ReactNode } from 'react';
import { IconChevronRight } from '../../ui';
import { useStore } from '../../store/useStore';
import { splitAddress } from '../navigation/cabinetPath';
import { useAreas } from '../areas/AreasContext';
import { headerTitleOf } from '../navigation/headerTitles';
import { useWorkspaceController } from '../workspace/CabinetWorkspace';
import type { Breadcrumb } from '../workspace/workspaceController';
import { activeTab } from '../workspace/workspaceModel';
import { useCondensedHeader } from './header/condensing';
import { TabStrip } from './TabStrip';
import styles from './Header.module.css';

const noBreadcrumbs: Breadcrumb[] = [];

export function Header({ tools }: { tools?: ReactNode }) {
  const controller = useWorkspaceController();
  const active = useStore(controller.state, activeTab);
  const breadcrumbs = useStore(controller.meta, (m) => m.byTab[active.id]?.breadcrumbs ?? noBreadcrumbs);
  const title = headerTitleOf(useAreas(), splitAddress(active.url).path);
  const header = useRef<HTMLElement>(null);
  const condensed = useCondensedHeader();
  // The chat's area fills the height under the header.
  useEffect(() => {
    const element = header.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      element
        .closest<HTMLElement>('[data-cabinet-frame]')
        ?.style.setProperty('--cabinet-header-height', `${element.offsetHeight}px`);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const setSlot = useCallback(
    (element: HTMLDivElement | null) => controller.headerSlot.setState({ element }),
    [controller],
  );

  return (
    <header
      ref={header}
      className={styles.header}
      data-condensed={condensed || undefined}
      data-testid="cabinet-header"
    >
      <div className={styles.row}>
        <TabStrip />
        <div className={styles.tools}>{tools}</div>
      </div>
      <div className={styles.row}>
        <div className={styles.heading}>
          <h1 className={styles.title}>{title}</h1>
          {breadcrumbs.length > 1 && <Breadcrumbs items={breadcrumbs} />}
        </div>
        <div ref={setSlot} className={styles.actions} />
      </div>
    </header>
  );
}

function Breadcrumbs({ items }: { items: readonly Breadcrumb[] }) {
  return (
    <nav aria-label="Путь" className={styles.breadcrumbs}>
      <ol>
        {items.map((item, index) => {
          const last = index === items.length - 1;
          return (
            <li key={`${index}-${item.label}`}>
              {item.href && !last ? (
                <a href={item.href}>{item.label}</a>
              ) : (
                <span aria-current={last ? 'page' : undefined}>{item.label}</span>
              )}
              {!last && <IconChevronRight size={14} className={styles.separator} />}
            </li>
          );
        })}
      </ol>
    </nav>
  );
}
