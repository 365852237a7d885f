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
  | { kind: 'typed'; value: string };

/** Typing a note count drops a typed total; typing a total overrides the notes. */
export function countReducer(count: Count, action: CountAction): Count {
  switch (action.kind) {
    case 'note':
      return { notes: { ...count.notes, [action.note]: action.value }, typed: '' };
    case 'typed':
      return { ...count, typed: action.value };
  }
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

export type Balance = 'matches' | 'excess' | 'short';

export function balanceOf(difference: number): Balance {
  if (difference === 0) return 'matches';
  return difference > 0 ? 'excess' : 'short';
}


/** A stored mode on screen: its label, or the mode in capitals when it has none ("CREDIT", "NC"). */
export function modeText(mode: string, labels: Readonly<Record<string, string>>): string {
  return labels[mode] ?? mode.toUpperCase();
}
