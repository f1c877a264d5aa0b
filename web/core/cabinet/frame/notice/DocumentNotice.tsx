// The notice about a new edition of a legal document: a layer over the workspace until it is
// accepted or put off. While it shows, the desktop update dialog waits (onVisibleChange).
import { useEffect, useState } from 'react';
import { ApiError } from '../../../api/errors';
import { consentApi, type ConsentDocument } from '../../../api/catalog/consentApi';
import { localStore } from '../../../auth/browserStorage';
import { liveChannel } from '../../../live/liveChannel';
import { Button } from '../../../ui';
import type { CapabilitiesState } from '../../access/capabilitiesStore';
import { useCapabilities } from '../../access/useCapabilities';
import {
  bindsCompany,
  laterKey,
  noticeCandidate,
  noticeText,
  postponed,
  safeDocumentUrl,
} from './documentNotice';
import styles from './DocumentNotice.module.css';

const mayManage = (s: CapabilitiesState) => s.ready && s.perms.includes('org.manage');
const nowMs = () => Date.now();

export function DocumentNotice({ onVisibleChange }: { onVisibleChange(visible: boolean): void }) {
  // The documents and when they were read: "Позже" counts from then.
  const [loaded, setLoaded] = useState<{ documents: ConsentDocument[]; at: number } | null>(null);
  // Put off in this page even when the storage refuses to keep it.
  const [putOffKey, setPutOffKey] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const canManage = useCapabilities(mayManage);

  useEffect(() => {
    let current = true;
    const load = () =>
      consentApi.status().then(
        (status) => {
          if (current)
            setLoaded({ documents: Array.isArray(status?.documents) ? status.documents : [], at: nowMs() });
        },
        () => undefined,
      );
    void load();
    // Accepted for the company by a colleague or in another tab: the notice goes away here too.
    const off = liveChannel.on((frame) => {
      const payload = frame.payload as { resource?: unknown } | undefined;
      if (frame.event === 'resource_changed' && payload?.resource === 'consent') void load();
    });
    return () => {
      current = false;
      off();
    };
  }, []);

  const candidate = loaded ? noticeCandidate(loaded.documents) : null;
  const visible =
    candidate !== null && laterKey(candidate) !== putOffKey && !postponed(localStore, candidate, loaded!.at);
  useEffect(() => {
    onVisibleChange(visible);
  }, [visible, onVisibleChange]);
  if (!candidate || !visible) return null;

  const url = safeDocumentUrl(candidate.doc.url, window.location.origin);
  const mayAccept = !bindsCompany(candidate.doc) || canManage;
  const putOff = () => {
    localStore.set(laterKey(candidate), String(nowMs()));
    setPutOffKey(laterKey(candidate));
  };
  const accept = () => {
    setBusy(true);
    setError('');
    consentApi.acceptEdition(candidate.doc.doc_type, candidate.version).then(
      (status) => {
        setBusy(false);
        setLoaded({ documents: Array.isArray(status?.documents) ? status.documents : [], at: nowMs() });
      },
      (failure: unknown) => {
        setBusy(false);
        setError(
          failure instanceof ApiError && failure.message ? failure.message : 'Не удалось принять редакцию.',
        );
      },
    );
  };

  return (
    <section
      className={styles.notice}
      role="dialog"
      aria-modal="false"
      aria-labelledby="document-notice-title"
    >
      <h2 id="document-notice-title" className={styles.title}>
        Новая редакция документа
      </h2>
      <p className={styles.text}>{noticeText(candidate)}</p>
      {error && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
      <div className={styles.actions}>
        {url && (
          <a className={styles.link} href={url} target="_blank" rel="noopener noreferrer">
            Прочитать редакцию
          </a>
        )}
        <Button variant="secondary" size="s" onClick={putOff} disabled={busy}>
          Позже
        </Button>
        {mayAccept && (
          <Button size="s" onClick={accept} loading={busy}>
            Принять
          </Button>
        )}
      </div>
    </section>
  );
}
