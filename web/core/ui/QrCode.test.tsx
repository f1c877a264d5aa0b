import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import QRCode from 'qrcode';
import { QrCode, qrPath } from './QrCode';

// Paints the path's runs back into a grid of dark cells.
function paint(path: string, extent: number): boolean[][] {
  const grid = Array.from({ length: extent }, () => Array<boolean>(extent).fill(false));
  for (const [, x, y, run] of path.matchAll(/M(\d+) (\d+)h(\d+)v1h-\d+z/g)) {
    for (let i = 0; i < Number(run); i++) grid[Number(y)][Number(x) + i] = true;
  }
  return grid;
}

describe('QrCode', () => {
  it('renders a labelled SVG with a non-empty path for a value', () => {
    const { container } = render(<QrCode value="https://velmo.ru/link?dl=abc" label="QR-код для входа" />);
    const svg = screen.getByRole('img', { name: 'QR-код для входа' });
    expect(svg.tagName.toLowerCase()).toBe('svg');
    expect(svg).toHaveAttribute('width', '224');
    expect(container.querySelector('path')?.getAttribute('d')?.length).toBeGreaterThan(100);
  });

  it('draws exactly the dark modules of the code, inside a four-module quiet zone', () => {
    const value = 'https://velmo.ru/link?dl=' + encodeURIComponent('tok/en+1');
    const { modules } = QRCode.create(value, { errorCorrectionLevel: 'M' });
    const { path, extent } = qrPath(value, 'M', 4);
    expect(extent).toBe(modules.size + 8);
    const grid = paint(path, extent);
    for (let y = 0; y < extent; y++) {
      for (let x = 0; x < extent; x++) {
        const inside = x >= 4 && y >= 4 && x < extent - 4 && y < extent - 4;
        const dark = inside && Boolean(modules.get(y - 4, x - 4));
        if (grid[y][x] !== dark) throw new Error(`cell ${x},${y} should be ${dark ? 'dark' : 'light'}`);
      }
    }
  });

  it('shows a placeholder while there is no value and a message when the value cannot be encoded', () => {
    const { container, rerender } = render(<QrCode value="" />);
    expect(container.querySelector('svg')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();

    rerender(<QrCode value={'x'.repeat(5000)} />);
    expect(screen.getByRole('alert')).toHaveTextContent('Не удалось построить QR-код.');
  });
});
