// The navigation of the company pages. On the overview page the three sections switch in place
// (`onSection`); elsewhere they link to the overview with the section.
import type { CapabilitiesState } from '../../access/capabilitiesStore';
import { canNavIn } from '../../access/capabilitiesStore';
import { useCapabilities } from '../../access/useCapabilities';
import styles from './CompanyNav.module.css';

export type CompanySection = 'details' | 'print' | 'services';
export type CompanyPage = CompanySection | 'roles' | 'dispatcher';

const sections: readonly { id: CompanySection; label: string }[] = [
  { id: 'details', label: 'Сведения' },
  { id: 'print', label: 'Документы и подписи' },
  { id: 'services', label: 'Сервисы и доступ' },
];

const rightsState = (s: CapabilitiesState) => s;

export function CompanyNav({
  current,
  onSection,
}: {
  current: CompanyPage;
  onSection?(section: CompanySection): void;
}) {
  const rights = useCapabilities(rightsState);
  const can = (right: string) => canNavIn(rights, right);
  const inPlace = Boolean(onSection);
  const items: { id: CompanyPage; label: string; href: string }[] = [];
  if (inPlace || can('org.manage')) {
    for (const section of sections)
      items.push({ id: section.id, label: section.label, href: `/cabinet/company/?section=${section.id}` });
  }
  if (can('roles.manage'))
    items.push({ id: 'roles', label: 'Роли и доступ', href: '/cabinet/company/roles/' });
  if (can('org.manage'))
    items.push({ id: 'dispatcher', label: 'Диспетчерская', href: '/cabinet/company/dispatcher/' });

  return (
    <nav aria-label="Настройки компании" className={styles.nav}>
      {items.map((item) => {
        const section = sections.find((s) => s.id === item.id);
        if (inPlace && section)
          return (
            <button
              key={item.id}
              type="button"
              className={styles.item}
              aria-current={current === item.id ? 'page' : undefined}
              onClick={() => onSection?.(section.id)}
            >
              {item.label}
            </button>
          );
        return (
          <a
            key={item.id}
            href={item.href}
            className={styles.item}
            aria-current={current === item.id ? 'page' : undefined}
          >
            {item.label}
          </a>
        );
      })}
    </nav>
  );
}
