import QRCode from 'qrcode';
import { useMemo } from 'react';
import { cx } from './cx';
import { InlineError } from './ErrorState';
import { Skeleton } from './Skeleton';
import styles from './QrCode.module.css';

export type QrErrorLevel = 'L' | 'M' | 'Q' | 'H';

export interface QrCodeProps {
  /** The text to encode, usually an address. Empty shows a placeholder. */
  value: string;
  /** Edge length in px. */
  size?: number;
  level?: QrErrorLevel;
  /** Light border around the code, in modules; four is what scanners expect. */
  quietZone?: number;
  /** What assistive technology reads for the picture. */
  label?: string;
  className?: string;
}

/** The dark modules of a QR code as one SVG path, one run of dark cells per sub-path. */
export function qrPath(
  value: string,
  level: QrErrorLevel,
  quietZone: number,
): { path: string; extent: number } {
  const { modules } = QRCode.create(value, { errorCorrectionLevel: level });
  const n = modules.size;
  let path = '';
  for (let y = 0; y < n; y++) {
    let x = 0;
    while (x < n) {
      if (!modules.get(y, x)) {
        x++;
        continue;
      }
      const start = x;
      while (x < n && modules.get(y, x)) x++;
      path += `M${start + quietZone} ${y + quietZone}h${x - start}v1h${start - x}z`;
    }
  }
  return { path, extent: n + quietZone * 2 };
}

/** A QR code drawn as SVG, dark on light in both themes. */
export function QrCode({
  value,
  size = 224,
  level = 'M',
  quietZone = 4,
  label = 'QR-код',
  className,
}: QrCodeProps) {
  const drawn = useMemo(() => {
    if (!value) return null;
    try {
      return qrPath(value, level, quietZone);
    } catch {
      return 'failed' as const;
    }
  }, [value, level, quietZone]);

  if (drawn === null) return <Skeleton width={size} height={size} className={className} />;
  if (drawn === 'failed') return <InlineError message="Не удалось построить QR-код." className={className} />;
  return (
    <svg
      className={cx(styles.qr, className)}
      width={size}
      height={size}
      viewBox={`0 0 ${drawn.extent} ${drawn.extent}`}
      shapeRendering="crispEdges"
      role="img"
      aria-label={label}
    >
      <path className={styles.dark} d={drawn.path} />
    </svg>
  );
}
