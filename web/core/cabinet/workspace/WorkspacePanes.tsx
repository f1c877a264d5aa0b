// Every open tab's page stays mounted; the hidden ones are inert. The chat has an area of its own
// and keeps running while another tab is shown.
import { useMemo, useState } from 'react';
import { shallowEqual, useStore } from '../../store/useStore';
import { chatKey } from '../navigation/sectionKeys';
import { useWorkspaceController } from './CabinetWorkspace';
import { TabPage } from './TabPage';
import { WorkspaceContext, type WorkspaceContextValue } from './WorkspaceContext';
import type { WorkspaceController } from './workspaceController';
import type { WorkspaceTab } from './workspaceModel';
import styles from './WorkspacePanes.module.css';

export const tabElementId = (id: string) => `workspace-tab-${id}`;
export const panelElementId = (id: string) => `workspace-panel-${id}`;

export function WorkspacePanes() {
  const controller = useWorkspaceController();
  const tabs = useStore(controller.state, (s) => s.tabs, shallowEqual);
  const activeId = useStore(controller.state, (s) => s.activeId);
  const chat = tabs.find((tab) => tab.id === chatKey);
  return (
    <>
      <div className={styles.pages}>
        {tabs
          .filter((tab) => tab.id !== chatKey)
          .map((tab) => (
            <TabPane key={tab.id} tab={tab} active={tab.id === activeId} controller={controller} />
          ))}
      </div>
      {chat && (
        <div className={styles.chatArea} hidden={chat.id !== activeId}>
          <TabPane tab={chat} active={chat.id === activeId} controller={controller} />
        </div>
      )}
    </>
  );
}

function TabPane({
  tab,
  active,
  controller,
}: {
  tab: WorkspaceTab;
  active: boolean;
  controller: WorkspaceController;
}) {
  // A tab's page starts when the tab is first shown (the home tab of a page loaded elsewhere waits).
  const [shown, setShown] = useState(active);
  if (active && !shown) setShown(true);
  const context = useMemo<WorkspaceContextValue>(() => {
    const navigate = (address: string, replace = false) => controller.open(address, { replace });
    return {
      tabId: tab.id,
      url: tab.url,
      active,
      navigate,
      router: {
        push: (address) => navigate(address),
        replace: (address) => navigate(address, true),
        back: () => controller.host.back(),
        forward: () => controller.host.forward(),
      },
      controller,
    };
  }, [controller, tab.id, tab.url, active]);
  return (
    <section
      id={panelElementId(tab.id)}
      role="tabpanel"
      aria-labelledby={tabElementId(tab.id)}
      className={styles.pane}
      hidden={!active}
      inert={!active}
    >
      <WorkspaceContext.Provider value={context}>
        {shown && <TabPage url={tab.url} />}
      </WorkspaceContext.Provider>
    </section>
  );
}
