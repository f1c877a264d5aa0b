import styles from './UpdateIllustration.module.css';

/** The old version's card behind the new window; its round symbol turns from download to done. */
export function UpdateIllustration({ ready }: { ready: boolean }) {
  return (
    <svg
      className={styles.art}
      width={424}
      height={148}
      viewBox="0 0 424 148"
      aria-hidden="true"
      focusable="false"
      data-state={ready ? 'ready' : 'update'}
    >
      <g className={styles.oldCard}>
        <g transform="rotate(-8 148 84)">
          <rect className={styles.cardBack} x={88} y={34} width={120} height={100} rx={10} />
          <rect className={styles.lineFaint} x={102} y={52} width={64} height={8} rx={4} />
          <rect className={styles.lineFaint} x={102} y={70} width={88} height={6} rx={3} />
          <rect className={styles.lineFaint} x={102} y={84} width={76} height={6} rx={3} />
          <rect className={styles.lineFaint} x={102} y={98} width={82} height={6} rx={3} />
        </g>
      </g>
      <g className={styles.windowCard}>
        <rect className={styles.card} x={150} y={20} width={184} height={116} rx={12} />
        <path className={styles.titleBar} d="M150 32a12 12 0 0 1 12-12h160a12 12 0 0 1 12 12v10H150z" />
        <circle className={styles.dot} cx={164} cy={31} r={3.5} />
        <circle className={styles.dot} cx={176} cy={31} r={3.5} />
        <circle className={styles.dot} cx={188} cy={31} r={3.5} />
        <rect className={styles.line} x={166} y={58} width={84} height={9} rx={4.5} />
        <rect className={styles.lineMuted} x={166} y={76} width={112} height={6} rx={3} />
        <rect className={styles.lineMuted} x={166} y={90} width={96} height={6} rx={3} />
        <rect className={styles.lineMuted} x={166} y={104} width={64} height={6} rx={3} />
      </g>
      {/* A new element in each state, so the symbol pops in again when the update is ready. */}
      <g key={ready ? 'ready' : 'update'} className={styles.badge}>
        <circle className={ready ? styles.badgeReady : styles.badgeCircle} cx={314} cy={112} r={24} />
        {ready ? (
          <path className={styles.symbol} d="M303 112.5l7.5 7.5 15-15" data-symbol="check" />
        ) : (
          <path className={styles.symbol} d="M314 100v22M305 114l9 9 9-9" data-symbol="download" />
        )}
      </g>
    </svg>
  );
}
