// The report being written on the details screen: its text and pending attachments. The screen makes
// one per shown ticket and hands it to the composer and to closing, which both send it.
import { useEffect, useRef, useState } from 'react';
import {
  AttachmentsFailed,
  attachmentFailedText,
  useAttachments,
  type Attachments,
} from '../../../../../core/attachments';
import { reportTexts } from './texts';

export interface DraftProgress {
  /** The file being uploaded, counted from 1. */
  current: number;
  total: number;
  percent: number;
}

export type Collected = { ok: true; text: string; keys: string[] } | { ok: false; message: string };

export interface ReportDraft {
  text: string;
  setText(text: string): void;
  attachments: Attachments;
  /** Text or attachments to send. */
  hasContent: boolean;
  /** True while a send waits for the uploads. */
  collecting: boolean;
  /** Null while nothing uploads. */
  progress: DraftProgress | null;
  /** Waits for the uploads and gives the text and the attachments' references. */
  collect(): Promise<Collected>;
  /** After a successful send. */
  clear(): void;
}

export function draftProgress(items: Attachments['items']): DraftProgress | null {
  if (!items.some((a) => a.state === 'uploading')) return null;
  const total = items.length;
  const finished = items.filter((a) => a.state !== 'uploading').length;
  const size = items.reduce((sum, a) => sum + a.size, 0);
  const sent = items.reduce((sum, a) => sum + (a.state === 'uploading' ? a.sent : a.size), 0);
  return {
    current: Math.min(total, finished + 1),
    total,
    percent: size > 0 ? Math.min(100, Math.floor((100 * sent) / size)) : 0,
  };
}

export function useReportDraft(ticketId: string): ReportDraft {
  const [text, setText] = useState('');
  const attachments = useAttachments('ticket');
  const [collecting, setCollecting] = useState(false);
  const collectingRef = useRef(false);
  // Counts the tickets shown; a send that started for an earlier one is dropped.
  const generation = useRef(0);
  const { discard } = attachments;
  const shownId = useRef(ticketId);

  useEffect(() => {
    if (shownId.current === ticketId) return;
    shownId.current = ticketId;
    generation.current += 1;
    setText('');
    discard();
  }, [ticketId, discard]);

  const collect = async (): Promise<Collected> => {
    if (collectingRef.current) return { ok: false, message: reportTexts.stillUploading };
    const started = generation.current;
    const sentText = text;
    collectingRef.current = true;
    setCollecting(true);
    try {
      const keys = await attachments.keys();
      if (generation.current !== started) return { ok: false, message: reportTexts.switched };
      return { ok: true, text: sentText, keys };
    } catch (error) {
      if (generation.current !== started) return { ok: false, message: reportTexts.switched };
      const noKey = error instanceof AttachmentsFailed && error.problem === 'noKey';
      return { ok: false, message: noKey ? attachmentFailedText : reportTexts.uploadFailed };
    } finally {
      collectingRef.current = false;
      setCollecting(false);
    }
  };

  return {
    text,
    setText,
    attachments,
    hasContent: text.trim() !== '' || attachments.items.length > 0,
    collecting,
    progress: draftProgress(attachments.items),
    collect,
    clear: () => {
      setText('');
      attachments.clear();
    },
  };
}
