// "Отчет о работе…": appends an entry (text, attachments or both) to the ticket's report. Its menu
// holds "Приостановить работы" for those who may close the ticket.
import { useState } from 'react';
import { attachmentFailedText, sizeLabel } from '../../../../../core/attachments';
import { Button, DropdownMenu, IconButton, IconMore, InlineError, ProgressBar } from '../../../../../core/ui';
import type { ActionHost } from '../contract';
import { HoldDialog } from '../hold/HoldDialog';
import { AttachmentsDialog } from './AttachmentsDialog';
import { reportOpen } from './freshChecks';
import styles from './pieces.module.css';
import { appendParagraph, unionKeys } from './reportParagraphs';
import { reportTexts } from './texts';
import type { ReportDraft } from './useReportDraft';

/** Sends the draft as one report entry; the draft is cleared once it is stored. */
export async function sendReportEntry(host: ActionHost, draft: ReportDraft): Promise<void> {
  const collected = await draft.collect();
  if (!collected.ok) {
    host.showFailure(collected.message);
    return;
  }
  const { text, keys } = collected;
  const withText = text.trim() !== '';
  if (!withText && keys.length === 0) return;
  const title = withText ? reportTexts.entryTitle : reportTexts.attachedTitle;
  const manage = host.rights.manage;
  const result = await host.guardedUpdate(
    (fresh) => {
      if (!reportOpen(fresh, manage)) return { refusal: reportTexts.refused };
      return {
        ...(withText ? { completionReport: appendParagraph(fresh.completionReport, text) } : {}),
        ...(keys.length
          ? { completionReportMediaUrls: unionKeys(fresh.completionReportMediaUrls, keys) }
          : {}),
        timelineEventTitle: title,
      };
    },
    withText ? reportTexts.entryFailed : reportTexts.attachFailed,
  );
  if (result.ok) {
    draft.clear();
    host.showResult(title);
  } else {
    host.showFailure(result.message);
  }
}

export function ReportComposer({ host, draft }: { host: ActionHost; draft: ReportDraft }) {
  const { rights, ticket, busy } = host;
  const [picking, setPicking] = useState(false);
  const [holding, setHolding] = useState(false);
  const [sending, setSending] = useState(false);
  if (!rights.report && !rights.close) return null;

  const enabled = rights.report && ticket.status !== 'waiting';
  const locked = !enabled || busy || sending;
  const { attachments, progress } = draft;
  const failed = attachments.items.filter((a) => a.state === 'failed');

  const send = async () => {
    setSending(true);
    try {
      await sendReportEntry(host, draft);
    } finally {
      setSending(false);
    }
  };

  return (
    <section className={styles.composer} aria-label="Запись в отчет">
      <textarea
        className={styles.textarea}
        aria-label="Отчет о работе"
        placeholder={reportTexts.placeholder}
        value={draft.text}
        disabled={locked}
        onChange={(event) => draft.setText(event.target.value)}
      />
      {attachments.items.length > 0 && (
        <ul className={styles.list} aria-label="Вложения отчета">
          {attachments.items.map((a) => (
            <li key={a.id} className={styles.item}>
              <div className={`${styles.row} ${styles.spread}`}>
                <span>
                  {a.name} · {sizeLabel(a.size)}
                </span>
                <span className={styles.row}>
                  {a.state === 'failed' && (
                    <Button
                      size="s"
                      variant="ghost"
                      disabled={sending}
                      onClick={() => attachments.retry(a.id)}
                    >
                      Повторить
                    </Button>
                  )}
                  <Button
                    size="s"
                    variant="ghost"
                    disabled={sending}
                    onClick={() => attachments.remove([a.id])}
                  >
                    Убрать
                  </Button>
                </span>
              </div>
              {a.state === 'uploading' && (
                <ProgressBar value={a.size ? (100 * a.sent) / a.size : 0} label={`Загрузка ${a.name}`} />
              )}
            </li>
          ))}
        </ul>
      )}
      {progress && (
        <p className={styles.muted} role="status">
          {reportTexts.uploadCount(progress.current, progress.total)} ·{' '}
          {reportTexts.uploadPercent(progress.percent)}
        </p>
      )}
      {failed.length > 0 && !sending && (
        <InlineError
          message={
            failed.some((a) => a.problem === 'noKey') ? attachmentFailedText : reportTexts.uploadFailed
          }
        />
      )}
      <div className={`${styles.row} ${styles.spread}`}>
        <span className={styles.row}>
          <Button variant="secondary" size="s" disabled={locked} onClick={() => setPicking(true)}>
            Вложения
          </Button>
          {rights.close && (
            <DropdownMenu
              label="Действия с отчетом"
              trigger={
                <IconButton label="Еще" icon={<IconMore size={18} />} size="s" disabled={busy || sending} />
              }
              entries={[{ label: 'Приостановить работы', onSelect: () => setHolding(true) }]}
            />
          )}
        </span>
        <Button size="s" loading={sending} disabled={locked || !draft.hasContent} onClick={() => void send()}>
          Отправить
        </Button>
      </div>
      <AttachmentsDialog
        open={picking}
        onOpenChange={setPicking}
        onAttach={(files) => {
          attachments.add(files);
        }}
      />
      {rights.close && <HoldDialog host={host} open={holding} onOpenChange={setHolding} />}
    </section>
  );
}
