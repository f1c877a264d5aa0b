// The frame around the workspace: sidebar, header and the tabs' pages. The furniture that comes
// later (company name, search, account menu, header tools, global dialogs) goes into its slots.
import type { ReactNode } from 'react';
import { useSession } from '../../auth/useSession';
import { DesktopUpdateDialog } from '../../desktop/update/DesktopUpdateDialog';
import { WorkspacePanes } from '../workspace/WorkspacePanes';
import { Header } from './Header';
import { Sidebar, type SidebarSlots } from './Sidebar';
import { SupportBanner } from './SupportBanner';
import styles from './CabinetFrame.module.css';

export interface FrameSlots {
  sidebar?: SidebarSlots;
  /** Tools at the right of the header (appearance, notifications). */
  headerTools?: ReactNode;
  /** Layers that stay mounted above the workspace (dialogs, call screens). */
  layers?: ReactNode;
}

export function CabinetFrame({ slots = {} }: { slots?: FrameSlots }) {
  const impersonated = useSession((s) => s.impersonated);
  return (
    <div className={styles.frame} data-testid="cabinet-frame" data-cabinet-frame="">
      {impersonated && <SupportBanner />}
      <div className={styles.body}>
        <Sidebar slots={slots.sidebar} />
        <div className={styles.main}>
          <Header tools={slots.headerTools} />
          <main className={styles.content}>
            <WorkspacePanes />
          </main>
        </div>
      </div>
      {slots.layers}
      {/* No updates while support staff act for the company. The document notice, once it exists,
          sets `blocked` while it is shown. */}
      <DesktopUpdateDialog enabled={!impersonated} />
    </div>
  );
}
