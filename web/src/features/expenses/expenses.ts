// The period's spending: totals per category and the accountant's CSV.

export interface Expense {
  id: number;
  date: string;
  category: string;
  amount: number;
  mode: string;
  note: string;
  userId: number | null;
}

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

/** Paise in a file: two decimals, a point, no grouping ("-1234.50"). */
export function fileMoney(paise: number): string {
  const abs = Math.abs(paise);
  return `${paise < 0 ? '-' : ''}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

function csvField(value: string): string {
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

/** The listed expenses as CSV, one line each, CRLF endings. */
export function expensesCsv(rows: readonly Expense[]): string {
  const lines = [['Date', 'Category', 'Amount', 'Mode', 'Note']];
  for (const row of rows) lines.push([row.date, row.category, fileMoney(row.amount), row.mode, row.note ?? '']);
  return lines.map((line) => line.map(csvField).join(',')).join('\r\n') + '\r\n';
}
