import { cx } from './cx';
import styles from './Divider.module.css';

/** A thin rule between groups; with a label (such as "или") the word sits in its middle. */
export function Divider({ label, className }: { label?: string; className?: string }) {
  if (!label) return <hr className={cx(styles.line, className)} />;
  return (
    <div role="separator" aria-label={label} className={cx(styles.labelled, className)}>
      <span aria-hidden>{label}</span>
    </div>
  );
}
