import { cx } from './cx';
import styles from './ProgressBar.module.css';

export interface ProgressBarProps {
  /** Percent 0–100. */
  value: number;
  /** What the bar measures, for assistive technology. */
  label: string;
  className?: string;
}

/** How far a long task has come. */
export function ProgressBar({ value, label, className }: ProgressBarProps) {
  const percent = Math.round(Math.min(100, Math.max(0, value)));
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      aria-valuetext={`${percent} %`}
      className={cx(styles.track, className)}
    >
      <div className={styles.fill} style={{ width: `${percent}%` }} />
    </div>
  );
}
