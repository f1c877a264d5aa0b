// Settings that are loaded once and saved one key at a time: a change shows at once, the next one
// waits until the save has answered, and a failed save puts the old value back.
import { useCallback, useEffect, useRef, useState } from 'react';
import { apiErrorMessage, NetError } from '../../../../core/api';

export const saveFailedText = 'Не удалось сохранить настройку. Повторите выбор';

export interface SaveNotice {
  tone: 'success' | 'danger';
  text: string;
}

export interface SavedSettings<T> {
  values: T | null;
  loading: boolean;
  loadFailed: boolean;
  saving: keyof T | null;
  notice: SaveNotice | null;
  reload(): void;
  change<K extends keyof T>(key: K, value: T[K]): void;
}

export function useSavedSettings<T extends object>(options: {
  load(): Promise<T>;
  save<K extends keyof T>(key: K, value: T[K]): Promise<unknown>;
  /** The confirmation of a saved change. */
  savedText<K extends keyof T>(key: K, value: T[K]): string;
  /** How long the notice stays; it stays until the next change without one. */
  noticeMs?: number;
}): SavedSettings<T> {
  const [values, setValues] = useState<T | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadFailed, setLoadFailed] = useState(false);
  const [saving, setSaving] = useState<keyof T | null>(null);
  const [notice, setNotice] = useState<SaveNotice | null>(null);
  const [attempt, setAttempt] = useState(0);
  const busy = useRef(false);
  const opts = useRef(options);
  useEffect(() => {
    opts.current = options;
  });

  useEffect(() => {
    let current = true;
    opts.current
      .load()
      .then((loaded) => {
        if (!current) return;
        setValues(loaded);
        setLoadFailed(false);
      })
      .catch(() => {
        if (current) setLoadFailed(true);
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [attempt]);

  useEffect(() => {
    if (!notice || !options.noticeMs) return;
    const timer = setTimeout(() => setNotice(null), options.noticeMs);
    return () => clearTimeout(timer);
  }, [notice, options.noticeMs]);

  const change = useCallback(
    <K extends keyof T>(key: K, value: T[K]) => {
      if (busy.current || !values || loading || loadFailed) return;
      const old = values[key];
      busy.current = true;
      setSaving(key);
      setNotice(null);
      setValues((v) => (v ? { ...v, [key]: value } : v));
      opts.current
        .save(key, value)
        .then(() => setNotice({ tone: 'success', text: opts.current.savedText(key, value) }))
        .catch((error: unknown) => {
          setValues((v) => (v ? { ...v, [key]: old } : v));
          // The server's own words when it gave them; our fallback for anything else.
          const text = error instanceof NetError ? apiErrorMessage(error.data) : '';
          setNotice({ tone: 'danger', text: text || saveFailedText });
        })
        .finally(() => {
          busy.current = false;
          setSaving(null);
        });
    },
    [values, loading, loadFailed],
  );

  const reload = useCallback(() => {
    setLoading(true);
    setLoadFailed(false);
    setAttempt((n) => n + 1);
  }, []);

  return { values, loading, loadFailed, saving, notice, reload, change };
}
