import { describe, expect, it } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { counterText } from './Badge';

const webRoot = join(import.meta.dirname, '../..');
const tokensCss = readFileSync(join(import.meta.dirname, 'tokens.css'), 'utf8');

function sourceFiles(dir: string, extensions: readonly string[]): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (['node_modules', 'e2e', 'test-results'].includes(entry.name)) return [];
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path, extensions);
    return extensions.some((extension) => entry.name.endsWith(extension)) ? [path] : [];
  });
}

const cssFiles = (dir: string) => sourceFiles(dir, ['.css']);

/** The declarations of the first plain rule after the marker (inside a media query too), as "name: value". */
function blockAfter(css: string, marker: string): string[] {
  const at = css.indexOf(marker);
  const body = at < 0 ? undefined : /\{([^{}]*)\}/.exec(css.slice(at))?.[1];
  return (body ?? '')
    .split(';')
    .map((line) => line.trim().replace(/\s+/g, ' '))
    .filter(Boolean);
}

describe('design tokens', () => {
  it('gives the chosen dark theme and the system dark theme the same values', () => {
    const chosen = blockAfter(tokensCss, 'block 1 of 2');
    const system = blockAfter(tokensCss, 'block 2 of 2');
    expect(chosen.length).toBeGreaterThan(30);
    expect(system).toEqual(chosen);
  });

  it('defines in light and dark every colour the other theme defines', () => {
    const names = (lines: string[]) => lines.map((line) => line.split(':')[0]).sort();
    expect(names(blockAfter(tokensCss, '/* Light colours'))).toEqual(
      names(blockAfter(tokensCss, 'block 1 of 2')),
    );
  });

  it('has every custom property that a stylesheet of the client uses', () => {
    const files = cssFiles(webRoot);
    const sources = files.map((file) => readFileSync(file, 'utf8'));
    const defined = new Set(sources.flatMap((css) => [...css.matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1])));
    const missing = files.flatMap((file, i) =>
      [...sources[i].matchAll(/var\((--[\w-]+)/g)]
        .map((m) => m[1])
        .filter((name) => !name.startsWith('--radix-') && !defined.has(name))
        .map((name) => `${relative(webRoot, file)}: ${name}`),
    );
    expect(missing).toEqual([]);
  });

  it('has every colour token that scripts put into inline styles', () => {
    const defined = new Set([...tokensCss.matchAll(/(--color-[\w-]+)\s*:/g)].map((m) => m[1]));
    const scripts = sourceFiles(webRoot, ['.ts', '.tsx']).filter((file) => !file.endsWith('.test.ts'));
    const missing = scripts.flatMap((file) =>
      [...readFileSync(file, 'utf8').matchAll(/var\((--color-[\w-]+)/g)]
        .map((m) => m[1])
        .filter((name) => !defined.has(name))
        .map((name) => `${relative(webRoot, file)}: ${name}`),
    );
    expect(missing).toEqual([]);
  });

  it('has the chart series colours in both themes', () => {
    const series = (lines: string[]) => lines.join(';').match(/--color-series-\d+:/g)?.length ?? 0;
    expect(series(blockAfter(tokensCss, '/* Light colours'))).toBe(4);
    expect(series(blockAfter(tokensCss, 'block 1 of 2'))).toBe(4);
  });
});

describe('counterText', () => {
  it.each([
    [0, 99, false, ''],
    [0, 99, true, '0'],
    [7, 99, false, '7'],
    [99, 99, false, '99'],
    [100, 99, false, '99+'],
    [12, 9, false, '9+'],
    [-1, 99, false, ''],
    [Number.NaN, 99, false, ''],
  ])('%s (max %s, zero shown: %s) reads "%s"', (count, max, showZero, text) => {
    expect(counterText(count, max, showZero)).toBe(text);
  });
});
