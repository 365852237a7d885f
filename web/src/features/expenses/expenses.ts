// The period's spending: totals per category and the accountant's CSV.
import { csvMoney } from '../../shared/csv';
import type { Expense } from '../../shared/records';

/** The first of the month of a local "YYYY-MM-DD" date. */
export function monthStart(date: string): string {
  return `${date.slice(0, 8)}01`;
}

export interface ExpenseTotals {
  total: number;
  /** Categories of the settings list, in its order, with spending above 0; the first four. */
  cards: Array<{ category: string; amount: number }>;
}

/** An expense in a category no longer in the list counts in the total only. */
export function expenseTotals(rows: readonly Expense[], categories: readonly string[]): ExpenseTotals {
  let total = 0;
  const sums = new Map<string, number>();
  for (const row of rows) {
    total += row.amount;
    sums.set(row.category, (sums.get(row.category) ?? 0) + row.amount);
  }
  const cards = categories
    .map((category) => ({ category, amount: sums.get(category) ?? 0 }))
    .filter((card) => card.amount > 0)
    .slice(0, 4);
  return { total, cards };
}

export const expenseModeLabels: Readonly<Record<string, string>> = { cash: 'Cash', upi: 'UPI' };

export const expensesCsvHeader = ['Date', 'Category', 'Amount', 'Mode', 'Note'];

/** One row per listed expense: the mode as stored, the amount in rupees. */
export function expensesCsvRows(rows: readonly Expense[]): string[][] {
  return rows.map((row) => [row.date, row.category, csvMoney(row.amount), row.mode, row.note ?? '']);
}
