import type { CSSProperties } from 'react';
import { cx } from './cx';
import styles from './Skeleton.module.css';

export interface SkeletonProps {
  width?: CSSProperties['width'];
  height?: CSSProperties['height'];
  /** "text" is a line of text, "circle" an avatar, "block" any box. */
  shape?: 'text' | 'block' | 'circle';
  /** Several text lines, the last one shorter. */
  lines?: number;
  className?: string;
}

/** A grey placeholder in the shape of content that is still loading; hidden from assistive technology. */
export function Skeleton({ width, height, shape = 'block', lines, className }: SkeletonProps) {
  if (lines && lines > 1) {
    return (
      <span className={cx(styles.lines, className)} style={{ width }} aria-hidden>
        {Array.from({ length: lines }, (_, index) => (
          <span key={index} className={cx(styles.skeleton, styles.text)} />
        ))}
      </span>
    );
  }
  return (
    <span
      className={cx(
        styles.skeleton,
        shape === 'text' && styles.text,
        shape === 'circle' && styles.circle,
        className,
      )}
      style={{ width, height: shape === 'circle' ? (height ?? width) : height }}
      aria-hidden
    />
  );
}
