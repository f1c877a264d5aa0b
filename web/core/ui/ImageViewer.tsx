import { useEffect, type KeyboardEvent } from 'react';
import { Dialog } from './Dialog';
import { IconButton } from './IconButton';
import { IconArrowLeft, IconChevronRight } from './icons';
import styles from './ImageViewer.module.css';

export interface ViewerImage {
  src: string;
  alt: string;
}

export interface ImageViewerProps {
  images: readonly ViewerImage[];
  /** The shown image; null closes the viewer. */
  index: number | null;
  onIndexChange(index: number | null): void;
  title?: string;
}

/** Photos one at a time over the page; arrow keys and buttons step through them. */
export function ImageViewer({ images, index, onIndexChange, title = 'Фото' }: ImageViewerProps) {
  const count = images.length;
  const shown = index !== null && count > 0 ? images[Math.min(Math.max(index, 0), count - 1)] : null;
  const step = (delta: number) => {
    if (index === null || count < 2) return;
    onIndexChange((index + delta + count) % count);
  };
  useEffect(() => {
    if (index !== null && index >= count) onIndexChange(count > 0 ? count - 1 : null);
  }, [index, count, onIndexChange]);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'ArrowLeft') step(-1);
    if (event.key === 'ArrowRight') step(1);
  };
  return (
    <Dialog
      open={shown !== null}
      onOpenChange={(open) => !open && onIndexChange(null)}
      title={count > 1 && index !== null ? `${title} ${index + 1} из ${count}` : title}
      size="l"
    >
      {shown && (
        <div className={styles.viewer} onKeyDown={onKeyDown}>
          <img className={styles.image} src={shown.src} alt={shown.alt} />
          {count > 1 && (
            <div className={styles.controls}>
              <IconButton
                label="Предыдущее фото"
                variant="secondary"
                icon={<IconArrowLeft size={18} />}
                onClick={() => step(-1)}
              />
              <IconButton
                label="Следующее фото"
                variant="secondary"
                icon={<IconChevronRight size={18} />}
                onClick={() => step(1)}
              />
            </div>
          )}
        </div>
      )}
    </Dialog>
  );
}
