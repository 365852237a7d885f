// The billing screen's keys, registered with the window's one keymap. The
// shortcut list describes the same keys to the cashier.
import type { KeyRow } from '../../shared/keymap';
import { isTextField } from '../../shared/tableTyping';
import type { PayMode } from './types';

export const payModes: ReadonlyArray<{ mode: PayMode; label: string; key: string }> = [
  { mode: 'cash', label: 'Cash', key: 'Alt+1' },
  { mode: 'card', label: 'Card', key: 'Alt+2' },
  { mode: 'upi', label: 'UPI', key: 'Alt+3' },
  { mode: 'part', label: 'Part', key: 'Alt+4' },
  { mode: 'credit', label: 'Credit', key: 'Alt+5' },
  { mode: 'nc', label: 'NC', key: 'Alt+6' },
];

export type BillingCommand =
  | 'kot'
  | 'kotPrint'
  | 'printBill'
  | 'settle'
  | 'hold'
  | 'customer'
  | 'discount'
  | 'note'
  | 'charges'
  | 'switchTable'
  | `pay-${PayMode}`;

export const billingKeys: readonly KeyRow<BillingCommand>[] = [
  { chord: 'F1', command: 'kot' },
  { chord: 'F2', command: 'kotPrint' },
  { chord: 'F3', command: 'printBill' },
  { chord: 'F4', command: 'settle' },
  { chord: 'F5', command: 'hold' },
  { chord: 'Ctrl+KeyS', command: 'hold' },
  { chord: 'F6', command: 'customer' },
  { chord: 'F7', command: 'discount' },
  { chord: 'F8', command: 'note' },
  { chord: 'F9', command: 'charges' },
  { chord: 'F10', command: 'switchTable' },
  ...payModes.map(({ mode }, i) => ({ chord: `Alt+Digit${i + 1}`, command: `pay-${mode}` as const })),
];

/** F1 to F10 and Ctrl+S: the web view's own meanings (help, reload, find…) would lose the cart. */
export function reservesBillingKey(event: KeyboardEvent): boolean {
  const fn = /^F(\d{1,2})$/.exec(event.key);
  const fnNo = fn ? Number(fn[1]) : 0;
  return (fnNo >= 1 && fnNo <= 10) || ((event.ctrlKey || event.metaKey) && !event.altKey && event.code === 'KeyS');
}

/**
 * Whether a key nobody took belongs in the item search: a printable key or
 * one that moves through the results, typed outside any field. Space on a
 * button still presses the button.
 */
export function typesIntoSearch(event: KeyboardEvent, active: Element | null): boolean {
  if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return false;
  if (isTextField(active) || event.key === '?' || event.key === '/') return false;
  if (event.key === ' ' && active && active.matches('button, a, [role="button"]')) return false;
  const moving = event.key.startsWith('Arrow') || event.key === 'Delete' || event.key === 'PageUp' || event.key === 'PageDown';
  return event.key.length === 1 || moving;
}
