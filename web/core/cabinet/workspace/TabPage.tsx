// The page of a tab's address, once the rights allow it.
import {
  Component,
  createElement,
  lazy,
  Suspense,
  useState,
  type ComponentType,
  type ErrorInfo,
  type ReactNode,
} from 'react';
import { Button, EmptyState, IconLock, IconRefresh, Skeleton, Spinner } from '../../ui';
import { refusalText, refusedSection, routeRightFor } from '../access/routeRights';
import { useAreas } from '../areas/AreasContext';
import { pageInstanceKey } from '../areas/registry';
import type { AreaPage } from '../areas/types';
import { capabilitiesStore } from '../access/capabilitiesStore';
import { useCapabilities } from '../access/useCapabilities';
import { splitAddress } from '../navigation/cabinetPath';
import { SectionPlaceholder } from './SectionPlaceholder';
import styles from './TabPage.module.css';

// One lazy component per page instance, so that addresses sharing an instance keep one page.
const lazyPages = new Map<string, ComponentType>();

/** A page whose area is not built yet: its tab says so under the page's name. */
function placeholderOf(page: AreaPage): () => Promise<{ default: ComponentType }> {
  const Page = () => <SectionPlaceholder name={page.title} />;
  Page.displayName = 'SectionPlaceholderPage';
  return () => Promise.resolve({ default: Page });
}

function lazyPageOf(page: AreaPage): ComponentType {
  const key = pageInstanceKey(page);
  let component = lazyPages.get(key);
  if (!component) {
    component = lazy(page.load ?? placeholderOf(page));
    lazyPages.set(key, component);
  }
  return component;
}

export function TabPage({ url }: { url: string }) {
  const path = splitAddress(url).path;
  const areas = useAreas();
  const page = areas.pageOf(path);
  const needsRights = routeRightFor(areas.routeRights, path) !== undefined;
  const ready = useCapabilities((s) => s.ready);
  const perms = useCapabilities((s) => s.perms);

  if (!page) return <p className={styles.notice}>Раздел недоступен.</p>;
  if (needsRights && !ready) return <AccessLoading />;
  const refused = needsRights
    ? refusedSection(areas.routeRights, path, (right) => perms.includes(right))
    : null;
  if (refused) {
    return (
      <div className={styles.state}>
        <EmptyState icon={<IconLock size={24} />} title="Недостаточно прав" text={refusalText(refused)} />
      </div>
    );
  }
  return <LoadedPage page={page} />;
}

function AccessLoading() {
  const [retrying, setRetrying] = useState(false);
  const retry = () => {
    setRetrying(true);
    void capabilitiesStore.load().finally(() => setRetrying(false));
  };
  return (
    <div className={styles.state} role="status">
      <Spinner size="m" label={null} />
      <p className={styles.notice}>Загрузка доступа…</p>
      <Button variant="secondary" icon={<IconRefresh size={18} />} loading={retrying} onClick={retry}>
        Повторить
      </Button>
    </div>
  );
}

function LoadedPage({ page }: { page: AreaPage }) {
  const key = pageInstanceKey(page);
  const [attempt, setAttempt] = useState(0);
  const Page = lazyPageOf(page);
  const retry = () => {
    // A failed chunk load stays failed inside its lazy component: start a fresh one.
    lazyPages.delete(key);
    setAttempt((n) => n + 1);
  };
  return (
    <PageBoundary key={`${key}#${attempt}`} onRetry={retry}>
      <Suspense fallback={<PageSkeleton />}>{createElement(Page, { key })}</Suspense>
    </PageBoundary>
  );
}

function PageSkeleton() {
  return (
    <div className={styles.skeleton} aria-busy="true">
      <Skeleton shape="text" width="40%" />
      <Skeleton height={120} />
      <Skeleton lines={3} />
    </div>
  );
}

interface BoundaryProps {
  onRetry(): void;
  children: ReactNode;
}

/** A page that fails while rendering is replaced by a retry inside its tab; the frame stays. */
class PageBoundary extends Component<BoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('Раздел не открылся', error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className={styles.state} role="alert">
        <p className={styles.notice}>
          Не удалось открыть раздел.{' '}
          <button type="button" className={styles.retry} onClick={this.props.onRetry}>
            Повторить
          </button>
        </p>
      </div>
    );
  }
}
