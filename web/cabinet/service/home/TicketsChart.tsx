// "Заявки за период": created and closed per day as two lines, optionally over the period before
// (dashed). Its own small SVG, loaded only with its block.
import { useState } from 'react';
import type { Ticket } from '../tickets';
import { shortDate } from './homeTime';
import { daySeries } from './ticketMetrics';
import styles from './home.module.css';

const ranges = [7, 14, 30] as const;
const width = 560;
const height = 160;
const pad = 24;

function path(values: readonly number[], max: number): string {
  const step = values.length > 1 ? (width - 2 * pad) / (values.length - 1) : 0;
  return values
    .map(
      (v, i) =>
        `${i ? 'L' : 'M'}${(pad + i * step).toFixed(1)},${(height - pad - (v / max) * (height - 2 * pad)).toFixed(1)}`,
    )
    .join(' ');
}

const rangeText = (starts: readonly number[]) =>
  `${shortDate(starts[0])} – ${shortDate(starts[starts.length - 1])}`;

export default function TicketsChart({ tickets, now }: { tickets: readonly Ticket[]; now: number }) {
  const [days, setDays] = useState<(typeof ranges)[number]>(14);
  const [compare, setCompare] = useState(false);
  const [showCreated, setShowCreated] = useState(true);
  const [showClosed, setShowClosed] = useState(true);
  const all = daySeries(tickets, now, 60);
  const cut = (values: number[], from: number) => values.slice(from, from + days);
  const from = 60 - days;
  const current = {
    starts: cut(all.starts, from),
    created: cut(all.created, from),
    closed: cut(all.closed, from),
  };
  const earlier = {
    starts: cut(all.starts, from - days),
    created: cut(all.created, from - days),
    closed: cut(all.closed, from - days),
  };
  const total = (v: number[]) => v.reduce((s, n) => s + n, 0);
  const lines = [
    { name: 'Созданы', values: current.created, show: showCreated, cls: styles.seriesCreated, dashed: false },
    { name: 'Закрыты', values: current.closed, show: showClosed, cls: styles.seriesClosed, dashed: false },
    {
      name: 'Созданы ранее',
      values: earlier.created,
      show: compare && showCreated,
      cls: styles.seriesCreated,
      dashed: true,
    },
    {
      name: 'Закрыты ранее',
      values: earlier.closed,
      show: compare && showClosed,
      cls: styles.seriesClosed,
      dashed: true,
    },
  ].filter((l) => l.show);
  const max = Math.max(1, ...lines.flatMap((l) => l.values));
  const empty = total(current.created) + total(current.closed) === 0;
  return (
    <div className={styles.chart}>
      <div className={styles.filters} role="group" aria-label="Период">
        {ranges.map((n) => (
          <button key={n} type="button" aria-pressed={days === n} onClick={() => setDays(n)}>
            {n} дней
          </button>
        ))}
        <button type="button" aria-pressed={compare} onClick={() => setCompare((c) => !c)}>
          Сравнить
        </button>
      </div>
      <div className={styles.filters} role="group" aria-label="Ряды">
        <button type="button" aria-pressed={showCreated} onClick={() => setShowCreated((s) => !s)}>
          Созданы · {total(current.created)}
        </button>
        <button type="button" aria-pressed={showClosed} onClick={() => setShowClosed((s) => !s)}>
          Закрыты · {total(current.closed)}
        </button>
      </div>
      {empty ? (
        <p className={styles.empty}>За выбранный период заявок нет</p>
      ) : (
        <svg
          viewBox={`0 0 ${width} ${height}`}
          role="img"
          aria-label="График заявок"
          className={styles.chartSvg}
        >
          <line x1={pad} x2={width - pad} y1={height - pad} y2={height - pad} className={styles.axis} />
          {lines.map((l) => (
            <path
              key={l.name}
              d={path(l.values, max)}
              className={l.cls}
              strokeDasharray={l.dashed ? '4 4' : undefined}
              data-series={l.name}
              data-points={l.values.length}
              fill="none"
            />
          ))}
        </svg>
      )}
      <p className={styles.caption}>
        {rangeText(current.starts)}
        {compare && `. Пунктиром: ${rangeText(earlier.starts)}`}
      </p>
    </div>
  );
}
