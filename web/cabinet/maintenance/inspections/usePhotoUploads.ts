// Photos of an inspection form: uploaded one after another as they are chosen; the form waits for them.
import { useRef, useState } from 'react';
import { inspectionErrorText } from '../shared/inspectionRecords';
import { inspectionsApi } from '../shared/inspectionsApi';

export function usePhotoUploads() {
  const [photos, setPhotos] = useState<string[]>([]);
  const [waiting, setWaiting] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const chain = useRef<Promise<void>>(Promise.resolve());

  const add = (files: readonly File[]) => {
    setError(null);
    setWaiting((n) => n + files.length);
    for (const file of files) {
      chain.current = chain.current.then(async () => {
        try {
          const key = await inspectionsApi.uploadPhoto(file);
          setPhotos((list) => [...list, key]);
        } catch (failure) {
          setError(inspectionErrorText(failure));
        } finally {
          setWaiting((n) => n - 1);
        }
      });
    }
  };
  return { photos, uploading: waiting > 0, error, add };
}

export type PhotoUploads = ReturnType<typeof usePhotoUploads>;
