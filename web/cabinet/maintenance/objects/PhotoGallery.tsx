import { useState } from 'react';
import { fileUrl } from '../../../core/api';
import { ImageViewer } from '../../../core/ui';
import styles from './registry.module.css';

export interface PhotoGalleryProps {
  /** Stored file keys. */
  photos: readonly string[];
  /** How many thumbnails to show; the viewer steps through all of them. */
  limit?: number;
  label: string;
}

/** Thumbnails that open the photos in the image viewer. */
export function PhotoGallery({ photos, limit = photos.length, label }: PhotoGalleryProps) {
  const [index, setIndex] = useState<number | null>(null);
  const images = photos.map((key, i) => ({ src: fileUrl(key) ?? '', alt: `${label} ${i + 1}` }));
  if (images.length === 0) return null;
  return (
    <>
      <div className={styles.photos} role="group" aria-label={label}>
        {images.slice(0, limit).map((image, i) => (
          <button
            key={photos[i]}
            type="button"
            className={styles.photo}
            aria-label={`Открыть фото ${i + 1}`}
            onClick={() => setIndex(i)}
          >
            <img src={image.src} alt="" loading="lazy" />
          </button>
        ))}
      </div>
      <ImageViewer images={images} index={index} onIndexChange={setIndex} title={label} />
    </>
  );
}
