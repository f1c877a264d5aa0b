// The bridge library is a chunk of its own: browsers never load it.
export type ShellBridge = typeof import('./shellBridge');
export type { DownloadEvent, ShellInternals, UpdateRecord } from './types';

export function loadShellBridge(): Promise<ShellBridge> {
  return import('./shellBridge');
}
