// The company block at the top of the sidebar: the active account's company, or "Кабинет".
import { useEffect } from 'react';
import { useSession } from '../../../auth/useSession';
import { useStore } from '../../../store/useStore';
import { IconBriefcase } from '../../../ui';
import { railMode } from '../sidebar/railMode';
import { formatCompanyName } from './companyName';
import { companyNameCache, companyNameOf, fillCompanyNames } from './companyNameCache';
import styles from './CompanySwitcher.module.css';

/** The active account's company name, or null while unknown. */
export function useCompanyName(): string | null {
  const company = useSession((s) => s.company);
  const records = useSession((s) => s.persisted.sessions);
  const support = useSession((s) => s.support);
  const names = useStore(companyNameCache, (s) => s.names);
  return companyNameOf(names, company, support ? [support, ...records] : records);
}

export function CompanySwitcher() {
  const raw = useCompanyName();
  const rail = useStore(railMode, (s) => s.rail);
  useEffect(() => {
    void fillCompanyNames();
  }, []);

  const formatted = raw ? formatCompanyName(raw) : null;
  const fullName = raw ?? 'Кабинет';
  if (rail) {
    return (
      <div
        className={styles.rail}
        title={fullName}
        data-testid="company-switcher"
        aria-label={fullName}
        role="img"
      >
        {formatted?.initials ? formatted.initials : <IconBriefcase size={20} />}
      </div>
    );
  }
  return (
    <div className={styles.block} data-testid="company-switcher" title={fullName}>
      {formatted?.form && <span className={styles.form}>{formatted.form}</span>}
      <span className={styles.name}>{formatted ? formatted.name || formatted.form : 'Кабинет'}</span>
    </div>
  );
}
