import { cx } from './cx';
import styles from './BrandMark.module.css';

/** The product's sign: a lift car between its up and down arrows, beside the word "Velmo". */
export function BrandMark({
  size = 32,
  withName = true,
  className,
}: {
  size?: number;
  withName?: boolean;
  className?: string;
}) {
  return (
    <span className={cx(styles.brand, className)}>
      <svg
        width={size}
        height={size}
        viewBox="0 0 32 32"
        aria-hidden
        focusable="false"
        className={styles.mark}
      >
        <rect width="32" height="32" rx="9" className={styles.tile} />
        <path d="M16 6.5 20 11h-8Z" className={styles.glyph} />
        <rect x="11" y="13" width="10" height="6" rx="1.5" className={styles.glyph} />
        <path d="M16 25.5 12 21h8Z" className={styles.glyphSoft} />
      </svg>
      {withName && <span className={styles.name}>Velmo</span>}
    </span>
  );
}
