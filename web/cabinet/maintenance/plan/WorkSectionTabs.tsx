// The tab strip of the work and journal screens.
import { useRights } from '../shared/useRights';
import styles from './plan.module.css';

export interface WorkSectionTabsProps {
  /** Which strip: the work screens or the journal screens. */
  group: 'work' | 'journals';
  /** The address of the page showing the strip. */
  current: string;
}

export function WorkSectionTabs({ group, current }: WorkSectionTabsProps) {
  const can = useRights();
  const tabs =
    group === 'work'
      ? [
          { href: '/cabinet/work/', label: 'Работа', shown: true },
          { href: '/cabinet/work/plan/', label: 'План ТО', shown: can('maintenance.plan') },
          { href: '/cabinet/work/setup/', label: 'Настройка', shown: can('maintenance.plan') },
        ]
      : [
          { href: '/cabinet/journals/', label: 'Журналы', shown: true },
          {
            href: '/cabinet/maintenance/plan/archive/',
            label: 'Перенос',
            shown: can('maintenance.archive'),
          },
        ];
  return (
    <nav aria-label="Раздел «Журналы»" className={styles.tabs}>
      {tabs
        .filter((tab) => tab.shown)
        .map((tab) => (
          <a
            key={tab.href}
            href={tab.href}
            className={styles.tab}
            aria-current={tab.href === current ? 'page' : undefined}
          >
            {tab.label}
          </a>
        ))}
    </nav>
  );
}
