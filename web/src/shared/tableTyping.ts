// Table-number typing: on the Tables screen and in the move/switch-table
// dialogs the cashier types a table's name ("12", "G-3") and presses Enter.
import { useCallback, useEffect, useRef, useState } from 'react';
import { topmostModal } from './ui/dialogKeys';
import { useLatest } from './useLatest';

export const kTypedMax = 12;
export const kTypingTimeoutMs = 5000;

export interface NamedTable {
  name: string;
}

/** A name of letters, maybe a space or hyphen, then a number ("T2", "G-3"): the number; otherwise null. */
const kPrefixedNumber = /^[\p{L}\p{M}]+[ -]?(\d+)$/u;

/**
 * An exact name wins. A number alone then opens the table whose name is that
 * number after a letter prefix ("2" opens "T2"), when exactly one is; two such
 * tables ("T2" and "A2") open none. Else the only table whose name begins with
 * the text; else none.
 */
export function resolveTable<T extends NamedTable>(tables: readonly T[], typed: string): T | null {
  const text = typed.trim().toLowerCase();
  if (!text) return null;
  const exact = tables.find((table) => table.name.trim().toLowerCase() === text);
  if (exact) return exact;
  if (/^\d+$/.test(text)) {
    const numbered = tables.filter((table) => kPrefixedNumber.exec(table.name.trim())?.[1] === text);
    if (numbered.length > 0) return numbered.length === 1 ? numbered[0] : null;
  }
  const starts = tables.filter((table) => table.name.trim().toLowerCase().startsWith(text));
  return starts.length === 1 ? starts[0] : null;
}

export type TypingStep =
  | { kind: 'ignore' }
  | { kind: 'set'; typed: string }
  | { kind: 'clear' }
  | { kind: 'pick' };

export interface TypingKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

/** What one key does to the typed text. */
export function typingStep(typed: string, event: TypingKey, inTextField: boolean): TypingStep {
  if (event.ctrlKey || event.metaKey || event.altKey || inTextField) return { kind: 'ignore' };
  if (/^[A-Za-z0-9-]$/.test(event.key)) {
    return typed.length >= kTypedMax ? { kind: 'set', typed } : { kind: 'set', typed: typed + event.key };
  }
  if (!typed) return { kind: 'ignore' };
  if (event.key === 'Backspace') return { kind: 'set', typed: typed.slice(0, -1) };
  if (event.key === 'Escape') return { kind: 'clear' };
  if (event.key === 'Enter') return { kind: 'pick' };
  return { kind: 'ignore' };
}

export function isTextField(element: Element | null): boolean {
  if (!element) return false;
  if (element.matches('textarea, select')) return true;
  if (element.matches('input')) {
    const type = (element as HTMLInputElement).type;
    return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file'].includes(type);
  }
  return (element as HTMLElement).isContentEditable;
}

export interface TableTyping<T> {
  typed: string;
  match: T | null;
  clear: () => void;
}

/**
 * Watches the window's keys before the screen sees them. Inside a dialog,
 * pass `inDialog` so the typing works there (and only there); elsewhere it
 * pauses while any dialog is open.
 */
export function useTableTyping<T extends NamedTable>(
  tables: readonly T[],
  onPick: (table: T) => void,
  inDialog = false,
): TableTyping<T> {
  const [typed, setTyped] = useState('');
  const latest = useLatest({ tables, onPick });
  // The handler's own copy: a second key may come before the screen shows the first.
  const typing = useRef('');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const clear = useCallback(() => {
    clearTimeout(timer.current);
    typing.current = '';
    setTyped('');
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const modal = topmostModal(document);
      if (!inDialog && modal) return;
      const step = typingStep(typing.current, event, isTextField(document.activeElement));
      if (step.kind === 'ignore') return;
      clearTimeout(timer.current);
      if (step.kind === 'set') {
        setTyped(step.typed);
        typing.current = step.typed;
        timer.current = setTimeout(() => {
          typing.current = '';
          setTyped('');
        }, kTypingTimeoutMs);
        return;
      }
      // Escape and Enter were meant for the typing, not for the screen or dialog.
      event.preventDefault();
      event.stopImmediatePropagation();
      const text = typing.current;
      setTyped('');
      typing.current = '';
      if (step.kind === 'pick') {
        const { tables: now, onPick: pick } = latest.current;
        const table = resolveTable(now, text);
        if (table) pick(table);
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      clearTimeout(timer.current);
    };
  }, [inDialog, latest]);

  return { typed, match: resolveTable(tables, typed), clear };
}
