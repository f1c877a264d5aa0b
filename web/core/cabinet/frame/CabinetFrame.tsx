// The frame around the workspace: sidebar (company, search, sections, account), header (tabs, path,
// tools) and the tabs' pages, with the layers above them (search, document notice, update dialog).
import { useCallback, useState, type ReactNode } from 'react';
import { useSession } from '../../auth/useSession';
import { DesktopUpdateDialog } from '../../desktop/update/DesktopUpdateDialog';
import { useStore } from '../../store/useStore';
import { splitAddress } from '../navigation/cabinetPath';
import { useWorkspaceController } from '../workspace/CabinetWorkspace';
import { WorkspacePanes } from '../workspace/WorkspacePanes';
import { activeTab } from '../workspace/workspaceModel';
import { AccountMenu } from './account/AccountMenu';
import { AppearanceLayer } from './appearance/AppearanceLayer';
import { CompanySwitcher } from './company/CompanySwitcher';
import { ThemeToggle } from './header/ThemeToggle';
import { Header } from './Header';
import { DocumentNotice } from './notice/DocumentNotice';
import { GlobalSearch } from './search/GlobalSearch';
import { SearchBlock } from './search/SearchBlock';
import { createSearchSources } from './search/searchSources';
import { useFrameShortcuts } from './shortcuts';
import { Sidebar, type SidebarSlots } from './Sidebar';
import { SupportBanner } from './SupportBanner';
import { useJoinRequestsCounter } from './teamCounter';
import styles from './CabinetFrame.module.css';

export interface FrameSlots {
  sidebar?: SidebarSlots;
  /** More tools at the right of the header (the notification centre). */
  headerTools?: ReactNode;
  /** Layers that stay mounted above the workspace (dialogs, call screens). */
  layers?: ReactNode;
}

export function CabinetFrame({ slots = {} }: { slots?: FrameSlots }) {
  const impersonated = useSession((s) => s.impersonated);
  const controller = useWorkspaceController();
  const onChat = useStore(controller.state, (s) =>
    splitAddress(activeTab(s).url).path.startsWith('/cabinet/chat'),
  );
  const [searchOpen, setSearchOpen] = useState(false);
  const [sources] = useState(createSearchSources);
  const [noticeShown, setNoticeShown] = useState(false);
  const openSearch = useCallback(() => setSearchOpen(true), []);
  useFrameShortcuts(openSearch);
  useJoinRequestsCounter();

  return (
    <div className={styles.frame} data-testid="cabinet-frame" data-cabinet-frame="">
      <AppearanceLayer plain={onChat} />
      {impersonated && <SupportBanner />}
      <div className={styles.body}>
        <Sidebar
          slots={{
            top: slots.sidebar?.top ?? <CompanySwitcher />,
            search: slots.sidebar?.search ?? <SearchBlock onSearch={openSearch} />,
            footer: slots.sidebar?.footer ?? <AccountMenu />,
          }}
        />
        <div className={styles.main}>
          <Header
            tools={
              <>
                <ThemeToggle />
                {slots.headerTools}
              </>
            }
          />
          <main className={styles.content}>
            <WorkspacePanes />
          </main>
        </div>
      </div>
      <GlobalSearch open={searchOpen} onOpenChange={setSearchOpen} sources={sources} />
      {slots.layers}
      {!impersonated && <DocumentNotice onVisibleChange={setNoticeShown} />}
      {/* No updates while support staff act for the company, nor while the document notice shows. */}
      <DesktopUpdateDialog enabled={!impersonated} blocked={noticeShown} />
    </div>
  );
}
