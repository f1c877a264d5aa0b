// The work report is plain text in paragraphs separated by a blank line. The client only appends
// paragraphs; hold and repair paragraphs are recognised by their first characters.

export type PauseReason = 'parts' | 'access' | 'related' | 'decision' | 'other';

export const pauseReasons: readonly { value: PauseReason; label: string }[] = [
  { value: 'parts', label: 'Ожидание запчастей' },
  { value: 'access', label: 'Нет доступа к оборудованию' },
  { value: 'related', label: 'Нужны смежные работы' },
  { value: 'decision', label: 'Ожидание решения УК' },
  { value: 'other', label: 'Другое' },
];

export type RepairKind = 'repair' | 'repair_emergency' | 'pto';

export const repairKinds: readonly { value: RepairKind; label: string; short: string }[] = [
  { value: 'repair', label: 'Текущий', short: 'ТР' },
  { value: 'repair_emergency', label: 'Аварийный', short: 'АР' },
  { value: 'pto', label: 'ПТО', short: 'ПТО' },
];

export const isRepairKind = (kind: string): kind is RepairKind =>
  repairKinds.some((entry) => entry.value === kind);

export const repairShortName = (kind: RepairKind): string =>
  repairKinds.find((entry) => entry.value === kind)?.short ?? kind;

export const holdPrefix = 'Работы приостановлены — ';
export const repairPrefix = 'Нужен ремонт: ';
const liftStopped = 'Лифт остановлен';
const liftWorking = 'Лифт работает';

/** Typed line breaks would break the line structure of hold and repair paragraphs. */
export function oneLine(text: string): string {
  return text.replace(/\s*[\r\n]+\s*/g, ' ').trim();
}

/**
 * The report with `text` appended after a blank line. The stored report is kept verbatim, since the
 * Service API accepts only a report that starts with the stored one.
 */
export function appendParagraph(report: string | null | undefined, text: string): string {
  const old = report ?? '';
  const added = text.trim();
  if (!added) return old;
  if (!old.trim()) return old + added;
  return `${old}\n\n${added}`;
}

/** The chosen reasons in vocabulary order; "Другое" gives way to the typed reason. */
export function holdReasonLabels(chosen: readonly PauseReason[], other: string): string[] {
  return pauseReasons
    .filter((reason) => chosen.includes(reason.value))
    .map((reason) => (reason.value === 'other' ? oneLine(other) : reason.label))
    .filter((label) => label !== '');
}

export function holdParagraph(labels: readonly string[]): string {
  return holdPrefix + labels.join(', ');
}

export function repairParagraph(fault: string, stopped: boolean): string {
  return `${repairPrefix}${oneLine(fault)}\n${stopped ? liftStopped : liftWorking}`;
}

/** Lines after the prefix of the last paragraph starting with it; null when there is none. */
function lastParagraphLines(report: string | null | undefined, prefix: string): string[] | null {
  const paragraphs = (report ?? '').split(/\n\s*\n/);
  for (let i = paragraphs.length - 1; i >= 0; i--) {
    const trimmed = paragraphs[i].trim();
    if (!trimmed.startsWith(prefix)) continue;
    return trimmed
      .slice(prefix.length)
      .split('\n')
      .map((line) => line.trim())
      .filter((line) => line !== '');
  }
  return null;
}

/** The reasons of the last hold, as one line; null when the report has no hold. */
export function lastHoldReasons(report: string | null | undefined): string | null {
  const lines = lastParagraphLines(report, holdPrefix);
  return lines && lines.length > 0 ? lines.join(' ') : null;
}

/** The fault and the lift's state of the last repair paragraph, one per line. */
export function lastRepairLines(report: string | null | undefined): string[] {
  return lastParagraphLines(report, repairPrefix) ?? [];
}

/** Old keys first, then the new ones not yet there. */
export function unionKeys(old: readonly string[], added: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const key of [...old, ...added]) {
    if (!key || seen.has(key)) continue;
    seen.add(key);
    out.push(key);
  }
  return out;
}
