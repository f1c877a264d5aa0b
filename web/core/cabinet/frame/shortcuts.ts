// The frame's keyboard shortcuts: Cmd or Ctrl + B toggles the sidebar's rail (not while typing in a
// field, nor inside a dialog or a menu), Cmd or Ctrl + K opens the search.
import { useEffect } from 'react';
import { toggleRail } from './sidebar/railMode';

/** Typing in a field, or focus inside a dialog or a menu. */
export function shortcutsHeldBack(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]')) return true;
  if (target.closest('[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]')) return true;
  return false;
}

function chord(event: KeyboardEvent, code: string, letter: string): boolean {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return false;
  return event.code === code || event.key.toLowerCase() === letter;
}

export function useFrameShortcuts(openSearch: () => void): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (chord(event, 'KeyK', 'k')) {
        event.preventDefault();
        openSearch();
        return;
      }
      if (chord(event, 'KeyB', 'b') && !shortcutsHeldBack(event.target)) {
        event.preventDefault();
        toggleRail();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [openSearch]);
}
