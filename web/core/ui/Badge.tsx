import type { ReactNode } from 'react';
import { cx } from './cx';
import styles from './Badge.module.css';

export type BadgeTone = 'neutral' | 'accent' | 'success' | 'warning' | 'danger';

export interface BadgeProps {
  children: ReactNode;
  tone?: BadgeTone;
  /** A coloured dot before the text, for statuses. */
  dot?: boolean;
  className?: string;
}

/** A short status or category label. */
export function Badge({ children, tone = 'neutral', dot, className }: BadgeProps) {
  return <span className={cx(styles.badge, styles[tone], dot && styles.dot, className)}>{children}</span>;
}

export interface CounterProps {
  count: number;
  /** Larger numbers show as "{max}+". */
  max?: number;
  tone?: 'neutral' | 'accent' | 'danger';
  /** Show the counter at zero too. */
  showZero?: boolean;
  /** What assistive technology reads instead of the bare number, e.g. "3 новых заявки". */
  label?: string;
  className?: string;
}

/** The text a counter shows; empty when it is hidden. */
export function counterText(count: number, max = 99, showZero = false): string {
  if (!Number.isFinite(count) || count < 0 || (count === 0 && !showZero)) return '';
  const whole = Math.floor(count);
  return whole > max ? `${max}+` : String(whole);
}

/** A number beside a navigation item or a tab, such as pending requests. */
export function Counter({ count, max = 99, tone = 'accent', showZero, label, className }: CounterProps) {
  const text = counterText(count, max, showZero);
  if (!text) return null;
  return (
    <span
      className={cx(styles.counter, styles[tone], className)}
      aria-label={label}
      role={label ? 'img' : undefined}
    >
      {text}
    </span>
  );
}
