// The sidebar "Разделы кабинета": the sections the rights allow, grouped, with the active one marked.
// Narrow (the rail) it shows icons only; the labels stay for assistive technology.
import type { ReactNode } from 'react';
import { Counter } from '../../ui';
import { useStore } from '../../store/useStore';
import { canNavIn, type CapabilitiesState } from '../access/capabilitiesStore';
import { useCapabilities } from '../access/useCapabilities';
import { splitAddress } from '../navigation/cabinetPath';
import { useAreas } from '../areas/AreasContext';
import { activeNavItem, visibleNavSections, type NavGroup } from '../navigation/navSections';
import { useWorkspaceController } from '../workspace/CabinetWorkspace';
import { sidebarAttribute } from '../workspace/linkTakeover';
import { activeTab } from '../workspace/workspaceModel';
import { navCounters } from './navCounters';
import { navIcons } from './navIcons';
import { railMode } from './sidebar/railMode';
import styles from './Sidebar.module.css';

export interface SidebarSlots {
  /** Above the sections: the company name. */
  top?: ReactNode;
  /** Between the company and the sections: search and quick actions. */
  search?: ReactNode;
  /** Under the sections: the account. */
  footer?: ReactNode;
}

const rightsState = (state: CapabilitiesState) => state;

export function Sidebar({ slots = {} }: { slots?: SidebarSlots }) {
  const controller = useWorkspaceController();
  const activePath = useStore(controller.state, (s) => splitAddress(activeTab(s).url).path);
  const rights = useCapabilities(rightsState);
  const counters = useStore(navCounters, (s) => s.byItem);
  const rail = useStore(railMode, (s) => s.rail);
  const { navSections } = useAreas();
  const groups: NavGroup[] = visibleNavSections(navSections, (right) => canNavIn(rights, right));
  const activeId = activeNavItem(navSections, activePath)?.id;

  return (
    <aside className={styles.sidebar} data-rail={rail || undefined} data-testid="cabinet-sidebar">
      {slots.top}
      {slots.search}
      <nav aria-label="Разделы кабинета" className={styles.nav} {...{ [sidebarAttribute]: '' }}>
        {groups.map((group) => (
          <div
            key={group.title ?? 'main'}
            className={styles.group}
            role="group"
            aria-label={group.title ?? undefined}
          >
            {group.title && (
              <div className={styles.groupTitle} aria-hidden>
                {group.title}
              </div>
            )}
            <ul className={styles.list}>
              {group.items.map((item) => {
                const Icon = navIcons[item.icon];
                const active = item.id === activeId;
                return (
                  <li key={item.id}>
                    <a
                      href={item.href}
                      className={styles.item}
                      aria-current={active ? 'page' : undefined}
                      data-nav-item={item.id}
                      title={rail ? item.label : undefined}
                    >
                      <Icon size={18} className={styles.icon} />
                      <span className={styles.label}>{item.label}</span>
                      {counters[item.id] !== undefined && (
                        <Counter count={counters[item.id]} className={styles.counter} />
                      )}
                    </a>
                  </li>
                );
              })}
            </ul>
          </div>
        ))}
      </nav>
      {slots.footer && <div className={styles.footer}>{slots.footer}</div>}
    </aside>
  );
}
