// The drawer count and its reconciliation: plain arithmetic in paise, so the
// screen, the audit entry and the printed close can never disagree.
import { toPaise } from '../../shared/money';
import type { ClosedDay } from '../../shared/print/layouts';
import type { DayClose, DayFigures, DaySummary } from '../../shared/records';

/** The notes counted in the drawer, in rupees, largest first. */
export const kNotes = [500, 200, 100, 50, 20, 10, 5, 2, 1] as const;

export type NoteCounts = Readonly<Record<number, string>>;

/** The counted notes in paise; a count that is not a whole number of notes counts 0. */
export function notesTotal(counts: NoteCounts): number {
  let total = 0;
  for (const note of kNotes) {
    const count = Number((counts[note] ?? '').trim());
    if (Number.isInteger(count) && count > 0) total += note * 100 * count;
  }
  return total;
}

export interface Count {
  notes: NoteCounts;
  typed: string;
}

export type CountAction =
  | { kind: 'note'; note: number; value: string }
  | { kind: 'typed'; value: string }
  | { kind: 'clear' };

export const kNoCount: Count = { notes: {}, typed: '' };

/** Typing a note count drops a typed total; typing a total overrides the notes. */
export function countReducer(count: Count, action: CountAction): Count {
  switch (action.kind) {
    case 'note':
      return { notes: { ...count.notes, [action.note]: action.value }, typed: '' };
    case 'typed':
      return { ...count, typed: action.value };
    case 'clear':
      return kNoCount;
  }
}

/** Whether anything has been typed into the count: a note count or a total, 0 included. */
export function isCounting(count: Count): boolean {
  return count.typed.trim() !== '' || Object.values(count.notes).some((value) => value.trim() !== '');
}

/** The typed total when there is one, else the counted notes. */
export function countedCash(counts: NoteCounts, typedTotal: string): number {
  return typedTotal.trim() !== '' ? toPaise(typedTotal) : notesTotal(counts);
}

export function expectedCash(opening: number, summary: DaySummary): number {
  return (
    opening + summary.cashSales + summary.cashDueReceived + summary.cashIn - summary.cashExpenses - summary.cashOut
  );
}

/** The figures of the day a close is counted against, as the close keeps them. */
export function dayFigures(summary: DaySummary): DayFigures {
  const { bills, byMode, cashDueReceived, cashExpenses, cashIn, cashOut, cashSales } = summary;
  return { bills, byMode, cashDueReceived, cashExpenses, cashIn, cashOut, cashSales };
}

/** A stored close as its slip prints: with the figures it kept, never the day's as they stand now. */
export function closedDay(close: DayClose): ClosedDay {
  return { date: close.businessDate, totalSales: close.totalSales, ...(close.figures ?? {}) };
}

/** The cash lines of the reconciliation, as the day stands or as a close kept them. */
export type CashLines = Pick<DayFigures, 'cashSales' | 'cashDueReceived' | 'cashIn' | 'cashExpenses' | 'cashOut'>;

export interface Reconciliation {
  /** The close as it was stored, not a count of the day as it stands. */
  stored: boolean;
  /** Null for a stored close that kept no figures: its lines are not known. */
  lines: CashLines | null;
  expected: number;
  counted: number;
  difference: number;
}

/**
 * What the reconciliation shows. A closed day shows its close as the cashier
 * confirmed it, until the drawer is counted again: an empty count judged
 * against the day would show the whole drawer short. Otherwise the day's
 * figures as they stand against the count.
 */
export function reconcile(summary: DaySummary, opening: number, count: Count): Reconciliation {
  const closed = summary.closed;
  if (closed && !isCounting(count)) {
    const { expectedCash, countedCash, difference, figures } = closed;
    return { stored: true, lines: figures, expected: expectedCash, counted: countedCash, difference };
  }
  const expected = expectedCash(opening, summary);
  const counted = countedCash(count.notes, count.typed);
  return { stored: false, lines: summary, expected, counted, difference: counted - expected };
}

/** The day's bills and sales as the page read them when a close was refused because the day had changed. */
export interface ReadDay {
  date: string;
  bills: number;
  totalSales: number;
}

/** What came in between a read of the day and the day as it stands now. */
export function cameInSince(read: ReadDay, now: DaySummary): { bills: number; totalSales: number } {
  return { bills: now.bills - read.bills, totalSales: now.totalSales - read.totalSales };
}

export type Balance = 'matches' | 'excess' | 'short';

export function balanceOf(difference: number): Balance {
  if (difference === 0) return 'matches';
  return difference > 0 ? 'excess' : 'short';
}

/** A stored mode on screen: its label, or the mode in capitals when it has none ("CREDIT", "NC"). */
export function modeText(mode: string, labels: Readonly<Record<string, string>>): string {
  return labels[mode] ?? mode.toUpperCase();
}
