// The twelve colours of an employee; the arrow keys move the choice.
import { useRef, type KeyboardEvent } from 'react';
import { cx } from '../../../core/ui';
import { colorCount, shiftColors } from './shiftRecords';
import styles from './calendar.module.css';

export interface ColorPaletteProps {
  value: number;
  onChange(index: number): void;
}

const steps: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

export function ColorPalette({ value, onChange }: ColorPaletteProps) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const onKeyDown = (event: KeyboardEvent) => {
    const step = steps[event.key];
    if (!step) return;
    event.preventDefault();
    const next = (value + step + colorCount) % colorCount;
    onChange(next);
    buttons.current[next]?.focus();
  };
  return (
    <div role="radiogroup" aria-label="Цвет" className={styles.palette} onKeyDown={onKeyDown}>
      {shiftColors.map((color, index) => (
        <button
          key={index}
          ref={(element) => {
            buttons.current[index] = element;
          }}
          type="button"
          role="radio"
          aria-checked={index === value}
          aria-label={`Цвет ${index + 1}`}
          tabIndex={index === value ? 0 : -1}
          className={cx(styles.swatch, index === value && styles.swatchChosen)}
          style={{ background: color }}
          data-color={index}
          onClick={() => onChange(index)}
        />
      ))}
    </div>
  );
}
