import { Skeleton } from '../../ui';
import styles from './FrameSkeleton.module.css';

/** The frame's shape while the cabinet gets ready. */
export function FrameSkeleton() {
  return (
    <div className={styles.frame} aria-busy="true" data-testid="cabinet-skeleton">
      <div className={styles.sidebar}>
        <Skeleton height={28} width="70%" />
        {Array.from({ length: 9 }, (_, i) => (
          <Skeleton key={i} shape="text" width={`${60 + ((i * 17) % 30)}%`} />
        ))}
      </div>
      <div className={styles.main}>
        <div className={styles.header}>
          <Skeleton height={28} width={320} />
          <Skeleton shape="text" width={180} />
        </div>
        <div className={styles.content}>
          <Skeleton height={160} />
          <Skeleton lines={4} />
        </div>
      </div>
    </div>
  );
}
