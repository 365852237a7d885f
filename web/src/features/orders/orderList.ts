// The rules of the orders list, apart from React.
import { payModeLabel, settledAs } from '../../shared/orders';
import type { OrderStatus, OrderSummary } from '../../shared/records';

/** The status choices of the list; "All" asks the program for every status, merged orders too. */
export const statusChoices: ReadonlyArray<readonly [OrderStatus | '', string]> = [
  ['', 'All status'],
  ['running', 'Running'],
  ['printed', 'Printed'],
  ['paid', 'Paid'],
  ['cancelled', 'Cancelled'],
];

/** Rows whose bill number, customer, phone, table or order number hold the query, ignoring case. */
export function searchOrders(rows: readonly OrderSummary[], query: string): OrderSummary[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...rows];
  return rows.filter((row) =>
    [row.billNo, row.customerName, row.customerPhone, row.tableName, String(row.id)].some((field) =>
      (field ?? '').toLowerCase().includes(q),
    ),
  );
}

/** What the shown rows took in: paid bills only. */
export function paidTotal(rows: readonly OrderSummary[]): number {
  return rows.reduce((sum, row) => (row.status === 'paid' ? sum + row.total : sum), 0);
}

/** The payment column, as an English label for the caller to translate; null when there is none. */
export function paymentLabel(row: Pick<OrderSummary, 'isNc' | 'isCredit' | 'paymentMode'>): string | null {
  const way = settledAs(row);
  if (way === 'nc') return 'NC';
  if (way === 'credit') return 'Credit';
  return way ? payModeLabel(way) : null;
}

/** Whom a row is for: the table, else the customer's name, else the phone; null when none. */
export function whoOf(row: Pick<OrderSummary, 'tableName' | 'customerName' | 'customerPhone'>): string | null {
  return row.tableName || row.customerName || row.customerPhone || null;
}
