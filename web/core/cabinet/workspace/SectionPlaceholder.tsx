import { EmptyState } from '../../ui';
import styles from './SectionPlaceholder.module.css';

export interface SectionPlaceholderProps {
  name: string;
}

/** A section whose screen is not built yet says so in its tab. */
export function SectionPlaceholder({ name }: SectionPlaceholderProps) {
  return (
    <div className={styles.page} data-testid="section-placeholder">
      <EmptyState
        title={name}
        text="Этот раздел еще не готов: он появится в одной из следующих версий кабинета."
      />
    </div>
  );
}
