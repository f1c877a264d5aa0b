// A pad to draw a handwritten signature with the mouse, a pen or a finger.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { saveBlob } from '../api';
import { Button, cx } from '../ui';
import { VisuallyHidden } from '../ui/VisuallyHidden';
import {
  canvasHeight,
  canvasWidth,
  commit,
  emptyHistory,
  inks,
  redo,
  signaturePng,
  signatureSvg,
  strokePaths,
  undo,
  widths,
  type History,
  type Stroke,
} from './drawing';
import type { StrokePoint } from './strokeOutline';
import styles from './SignaturePad.module.css';

export interface SignaturePadProps {
  /** Called with the strokes after every change. */
  onChange?(strokes: readonly Stroke[]): void;
  label?: string;
  hint?: string;
  className?: string;
}

const emptyMessage = 'Подпись не нарисована';
const replayPause = 250;

/** The strokes as they stood `elapsed` ms into a replay, one stroke after another. */
function replayed(strokes: readonly Stroke[], elapsed: number): { strokes: Stroke[]; done: boolean } {
  const out: Stroke[] = [];
  let offset = 0;
  for (const stroke of strokes) {
    const duration = stroke.points[stroke.points.length - 1]?.t ?? 0;
    const local = elapsed - offset;
    if (local < 0) return { strokes: out, done: false };
    const points = stroke.points.filter((p) => p.t <= local);
    if (points.length > 0) out.push({ ...stroke, points });
    if (local < duration) return { strokes: out, done: false };
    offset += duration + replayPause;
  }
  return { strokes: out, done: true };
}

export function SignaturePad({
  onChange,
  label = 'Рукописная подпись',
  hint = 'Нарисуйте подпись',
  className,
}: SignaturePadProps) {
  const [history, setHistory] = useState<History>(emptyHistory);
  const [ink, setInk] = useState<string>(inks[0].color);
  const [size, setSize] = useState<number>(widths[1].size);
  const [drawing, setDrawing] = useState<Stroke | null>(null);
  const [announcement, setAnnouncement] = useState('');
  const [notice, setNotice] = useState<string | null>(null);
  const [replay, setReplay] = useState<Stroke[] | null>(null);
  const surface = useRef<SVGSVGElement>(null);
  const current = useRef<{ stroke: Stroke; started: number; pointer: number } | null>(null);
  const frame = useRef<number | null>(null);

  const apply = (next: History, said?: string) => {
    setHistory(next);
    onChange?.(next.strokes);
    setNotice(null);
    if (said) setAnnouncement(said);
  };

  const stopReplay = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    setReplay(null);
  }, []);
  useEffect(() => stopReplay, [stopReplay]);

  const pointOf = (event: {
    clientX: number;
    clientY: number;
    pressure: number;
    pointerType: string;
  }): StrokePoint => {
    const rect = surface.current!.getBoundingClientRect();
    const point: StrokePoint = {
      x: ((event.clientX - rect.left) * canvasWidth) / Math.max(1, rect.width),
      y: ((event.clientY - rect.top) * canvasHeight) / Math.max(1, rect.height),
      t: 0,
    };
    if (event.pointerType === 'pen') point.pressure = event.pressure;
    return point;
  };

  const onPointerDown = (event: PointerEvent<SVGSVGElement>) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    if (current.current) return;
    stopReplay();
    // No text selection or scrolling while drawing; the keyboard shortcuts then act on this pad.
    event.preventDefault();
    event.currentTarget.focus();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const stroke: Stroke = { color: ink, size, points: [pointOf(event)] };
    current.current = { stroke, started: event.timeStamp, pointer: event.pointerId };
    setDrawing(stroke);
  };

  const onPointerMove = (event: PointerEvent<SVGSVGElement>) => {
    const active = current.current;
    if (!active || active.pointer !== event.pointerId) return;
    const native = event.nativeEvent;
    const events = native.getCoalescedEvents?.() ?? [];
    for (const e of events.length > 0 ? events : [native]) {
      active.stroke.points.push({ ...pointOf(e), t: Math.max(0, e.timeStamp - active.started) });
    }
    setDrawing({ ...active.stroke, points: [...active.stroke.points] });
  };

  const finish = (event: PointerEvent<SVGSVGElement>) => {
    const active = current.current;
    if (!active || active.pointer !== event.pointerId) return;
    current.current = null;
    setDrawing(null);
    const strokes = [...history.strokes, active.stroke];
    apply(commit(history, strokes), `Штрих добавлен. Всего: ${strokes.length}.`);
  };

  const doUndo = () => {
    const next = undo(history);
    if (next !== history) apply(next, 'Действие отменено');
  };
  const doRedo = () => {
    const next = redo(history);
    if (next !== history) apply(next, 'Действие повторено');
  };
  const clear = () => {
    if (history.strokes.length === 0) return;
    stopReplay();
    apply(commit(history, []), 'Подпись очищена. Можно отменить очистку.');
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const mod = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (mod && key === 'z' && !event.shiftKey) doUndo();
    else if (mod && ((key === 'z' && event.shiftKey) || key === 'y')) doRedo();
    else if (!mod && (event.key === 'Delete' || event.key === 'Backspace')) clear();
    else if (event.key === 'Escape' && replay) stopReplay();
    else return;
    event.preventDefault();
  };

  const startReplay = () => {
    if (history.strokes.length === 0) {
      setNotice(emptyMessage);
      return;
    }
    stopReplay();
    const strokes = history.strokes;
    const begun = performance.now();
    const step = (now: number) => {
      const state = replayed(strokes, now - begun);
      if (state.done) {
        frame.current = null;
        setReplay(null);
        return;
      }
      setReplay(state.strokes);
      frame.current = requestAnimationFrame(step);
    };
    setReplay([]);
    frame.current = requestAnimationFrame(step);
  };

  const download = async (kind: 'png' | 'svg') => {
    if (kind === 'svg') {
      const svg = signatureSvg(history.strokes);
      if (!svg) return setNotice(emptyMessage);
      saveBlob(new Blob([svg], { type: 'image/svg+xml' }), 'signature.svg');
      return;
    }
    const png = signaturePng(history.strokes);
    if (!png) return setNotice(emptyMessage);
    saveBlob(await png, 'signature.png');
  };

  const shown = replay ?? (drawing ? [...history.strokes, drawing] : history.strokes);
  const paths = strokePaths(shown);
  const empty = shown.length === 0;

  return (
    <div className={cx(styles.pad, className)} onKeyDown={onKeyDown}>
      <div className={styles.tools}>
        <div role="radiogroup" aria-label="Чернила" className={styles.group}>
          {inks.map((i) => (
            <button
              key={i.id}
              type="button"
              role="radio"
              aria-checked={ink === i.color}
              aria-label={i.label}
              title={i.label}
              className={cx(styles.swatch, ink === i.color && styles.chosen)}
              style={{ background: i.color }}
              onClick={() => setInk(i.color)}
            />
          ))}
        </div>
        <div role="radiogroup" aria-label="Толщина" className={styles.group}>
          {widths.map((w) => (
            <button
              key={w.id}
              type="button"
              role="radio"
              aria-checked={size === w.size}
              className={cx(styles.width, size === w.size && styles.chosen)}
              onClick={() => setSize(w.size)}
            >
              {w.label}
            </button>
          ))}
        </div>
        <div className={styles.group}>
          <Button size="s" variant="ghost" onClick={doUndo} disabled={history.past.length === 0}>
            Отменить
          </Button>
          <Button size="s" variant="ghost" onClick={doRedo} disabled={history.future.length === 0}>
            Повторить
          </Button>
          <Button size="s" variant="ghost" onClick={clear} disabled={history.strokes.length === 0}>
            Очистить
          </Button>
        </div>
      </div>
      <div className={styles.frame}>
        <svg
          ref={surface}
          className={styles.surface}
          viewBox={`0 0 ${canvasWidth} ${canvasHeight}`}
          role="img"
          aria-label={label}
          tabIndex={0}
          data-testid="signature-surface"
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={finish}
          onPointerCancel={finish}
        >
          {paths.map((p, i) => (
            <path key={i} d={p.d} fill={p.color} />
          ))}
        </svg>
        {empty && !replay && (
          <span className={styles.hint} aria-hidden="true">
            {hint}
          </span>
        )}
      </div>
      <div className={styles.tools}>
        <Button size="s" variant="secondary" onClick={replay ? stopReplay : startReplay}>
          {replay ? 'Остановить' : 'Воспроизвести подпись'}
        </Button>
        <Button size="s" variant="secondary" onClick={() => void download('png')}>
          Скачать файл
        </Button>
        <Button size="s" variant="secondary" onClick={() => void download('svg')}>
          Скачать SVG
        </Button>
      </div>
      {notice && (
        <p className={styles.notice} role="status">
          {notice}
        </p>
      )}
      <VisuallyHidden aria-live="polite">{announcement}</VisuallyHidden>
    </div>
  );
}
