// The strip of open sections ("Открытые разделы"). Arrows move between tabs (wrapping around), Home
// and End jump to the ends, Delete closes the focused tab.
import { useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import { Counter, IconClose } from '../../ui';
import { shallowEqual, useStore } from '../../store/useStore';
import { homeKey } from '../navigation/sectionKeys';
import { useWorkspaceController } from '../workspace/CabinetWorkspace';
import { panelElementId, tabElementId } from '../workspace/WorkspacePanes';
import type { TabMove } from '../workspace/workspaceModel';
import styles from './TabStrip.module.css';

const moves: Record<string, TabMove> = {
  ArrowLeft: 'previous',
  ArrowRight: 'next',
  Home: 'first',
  End: 'last',
};

export function closeTabLabel(title: string): string {
  return `Закрыть вкладку «${title}»`;
}

export function TabStrip() {
  const controller = useWorkspaceController();
  const tabs = useStore(controller.state, (s) => s.tabs, shallowEqual);
  const activeId = useStore(controller.state, (s) => s.activeId);
  const counter = useStore(controller.meta, (m) => m.byTab[activeId]?.counter);
  const focusNext = useRef<string | null>(null);

  useLayoutEffect(() => {
    if (focusNext.current === null) return;
    document.getElementById(tabElementId(focusNext.current))?.focus();
    focusNext.current = null;
  }, [activeId, tabs]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const id = (event.target as HTMLElement).closest<HTMLElement>('[data-tab-id]')?.dataset.tabId;
    if (!id) return;
    const move = moves[event.key];
    if (move) {
      event.preventDefault();
      focusNext.current = controller.move(id, move);
      return;
    }
    if (event.key === 'Delete' && id !== homeKey) {
      event.preventDefault();
      controller.close(id);
      focusNext.current = controller.state.getState().activeId;
    }
  };

  return (
    <div role="tablist" aria-label="Открытые разделы" className={styles.strip} onKeyDown={onKeyDown}>
      {tabs.map((tab) => {
        const active = tab.id === activeId;
        return (
          <div key={tab.id} className={styles.item} data-active={active || undefined}>
            <button
              type="button"
              role="tab"
              id={tabElementId(tab.id)}
              aria-selected={active}
              aria-controls={panelElementId(tab.id)}
              tabIndex={active ? 0 : -1}
              data-tab-id={tab.id}
              className={styles.tab}
              onClick={() => controller.activate(tab.id)}
            >
              <span className={styles.title}>{tab.title}</span>
              {active && counter !== undefined && <Counter count={counter} tone="neutral" />}
            </button>
            {tab.id !== homeKey && (
              <button
                type="button"
                tabIndex={-1}
                className={styles.close}
                aria-label={closeTabLabel(tab.title)}
                title={closeTabLabel(tab.title)}
                onClick={() => controller.close(tab.id)}
              >
                <IconClose size={14} />
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}
