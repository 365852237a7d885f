// What the reports screen shows and saves, worked out from one sales report
// and the period's audit rows. Pure, so every figure is checked in tests.
import { csvMoney, type CsvCell } from '../../shared/csv';
import { roundHalfAway } from '../../shared/money';
import { payModeLabel } from '../../shared/orders';
import type { AuditRow, ReportRow, SalesReport, Settings, TaxRow } from '../../shared/records';
import { switchOn } from '../../shared/switches';
import type { Period } from './period';

export type TabId = 'sales' | 'items' | 'tables' | 'gst' | 'staff' | 'profit' | 'audit';

// A number or other stray value where text belongs is shown as the program sent it.
// eslint-disable-next-line @typescript-eslint/no-base-to-string
const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));
const number = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const idOrNull = (value: unknown): number | null => (typeof value === 'number' ? value : null);

/** A row of `list_audit` with an empty name or bill number read as none. */
export function auditEntry(row: AuditRow): AuditRow {
  return {
    id: number(row.id),
    createdAt: text(row.createdAt),
    action: text(row.action),
    orderId: idOrNull(row.orderId),
    billNo: row.billNo == null || row.billNo === '' ? null : text(row.billNo),
    amount: number(row.amount),
    detail: text(row.detail),
    userName: row.userName == null || row.userName === '' ? null : text(row.userName),
    approvedByName: row.approvedByName == null || row.approvedByName === '' ? null : text(row.approvedByName),
  };
}

export const auditLabels: Readonly<Record<string, string>> = {
  discount: 'Discount',
  cancel: 'Cancelled order',
  nc: 'NC bill',
  reprint: 'Reprint',
  void_item: 'Removed sent item',
  credit: 'Credit bill',
  customer_mended: 'Mixed-up customer mended',
  day_close: 'Day close',
  pay_in: 'Pay in',
  pay_out: 'Pay out',
  pin_guessing: 'Many wrong PINs',
  pin_lockout: 'Locked out for wrong PINs',
  pin_let_in: 'Let in after wrong PINs',
  // Written by earlier releases, whose audit lines stay.
  pin_slowdown: 'PIN checks slowed down',
  pin_wrong: 'Wrong PINs',
  value_changed_to_fit: 'Old value changed to fit',
};

/** The English label of an action; any other action as stored. */
export function auditLabel(action: string): string {
  return Object.prototype.hasOwnProperty.call(auditLabels, action) ? auditLabels[action] : action;
}

export type AuditFilterId = 'all' | 'cancel' | 'discount' | 'modified' | 'nc' | 'cash';

export const auditFilters: ReadonlyArray<{ id: AuditFilterId; label: string; actions: readonly string[] | null }> = [
  { id: 'all', label: 'All', actions: null },
  { id: 'cancel', label: 'Cancelled', actions: ['cancel'] },
  { id: 'discount', label: 'Discounted', actions: ['discount'] },
  { id: 'modified', label: 'Modified / reprint', actions: ['reprint', 'void_item'] },
  { id: 'nc', label: 'NC / credit', actions: ['nc', 'credit'] },
  { id: 'cash', label: 'Pay in / out', actions: ['pay_in', 'pay_out'] },
];

export function filterAudit(rows: readonly AuditRow[], filter: AuditFilterId): AuditRow[] {
  const actions = auditFilters.find((f) => f.id === filter)?.actions ?? null;
  return actions ? rows.filter((row) => actions.includes(row.action)) : [...rows];
}

/** How many entries of the period a filter holds, from the count of each action; `total` under All. */
export function auditCount(total: number, counts: Readonly<Record<string, number>>, filter: AuditFilterId): number {
  const actions = auditFilters.find((f) => f.id === filter)?.actions ?? null;
  return actions ? actions.reduce((sum, action) => sum + (counts[action] ?? 0), 0) : total;
}

/** The bill number, else "#" and the order id, else "—". */
export function auditBill(row: AuditRow): string {
  if (row.billNo) return row.billNo;
  return row.orderId !== null ? `#${row.orderId}` : '—';
}

/** The GST tab and the tax card show while GST is on, or when the period has tax anyway. */
export function showsGst(settings: Settings, report: SalesReport): boolean {
  return switchOn(settings, 'gst_enabled') || report.tax > 0;
}

/** The rounded average bill; 0 without bills. */
export function averageBill(report: SalesReport): number {
  return report.orders > 0 ? roundHalfAway(report.total / report.orders) : 0;
}

export function profitOf(report: SalesReport): number {
  return report.total - report.purchases - report.expenses;
}

/** The eight items sold least, only when more than five were sold; equal counts keep the report's order. */
export function slowestSellers(items: readonly ReportRow[]): ReportRow[] {
  if (items.length <= 5) return [];
  return items
    .map((row, at) => ({ row, at }))
    .sort((a, b) => a.row.count - b.row.count || a.at - b.at)
    .slice(0, 8)
    .map(({ row }) => row);
}

/** Tax split into its central and state halves; the odd paisa goes to the state. */
export function splitTax(tax: number): { cgst: number; sgst: number } {
  const cgst = Math.floor(tax / 2);
  return { cgst, sgst: tax - cgst };
}

export interface GstLine {
  name: string;
  rate: number;
  taxable: number;
  cgst: number;
  sgst: number;
  tax: number;
}

/** A GST table's lines and its total row; the total splits the summed tax, not the summed halves. */
export function gstTable(rows: readonly TaxRow[]): { lines: GstLine[]; total: GstLine | null } {
  const lines = rows.map((row) => ({ name: row.name, rate: row.rate, taxable: row.taxable, tax: row.tax, ...splitTax(row.tax) }));
  if (lines.length === 0) return { lines, total: null };
  const taxable = lines.reduce((sum, line) => sum + line.taxable, 0);
  const tax = lines.reduce((sum, line) => sum + line.tax, 0);
  return { lines, total: { name: 'Total', rate: 0, taxable, tax, ...splitTax(tax) } };
}

export interface CsvExport {
  kind: string;
  header: string[];
  rows: CsvCell[][];
}

const taxCells = (line: GstLine): CsvCell[] => [line.name, line.rate, csvMoney(line.taxable), csvMoney(line.cgst), csvMoney(line.sgst), csvMoney(line.tax)];

/** The CSV of a tab, with English names and labels. */
export function tabCsv(tab: TabId, report: SalesReport, audit: readonly AuditRow[]): CsvExport {
  const m = csvMoney;
  switch (tab) {
    case 'sales':
      return {
        kind: 'sales-summary',
        header: ['Metric', 'Value'],
        rows: [
          ['Bills', report.orders],
          ['Gross', m(report.subtotal)],
          ['Discount', m(report.discount)],
          ['Service charge', m(report.serviceCharge)],
          ['Tax', m(report.tax)],
          ['Packing/Delivery', m(report.charges)],
          ['Round off', m(report.roundOff)],
          ['Net sale', m(report.total)],
          ['Tips', m(report.tips)],
          ['NC bills', report.ncOrders],
          ['NC value', m(report.ncAmount)],
          ['Cancelled', report.cancelledOrders],
          ['Credit given', m(report.creditGiven)],
          ['Credit received', m(report.creditReceived)],
          ...report.byPayment.map((row) => [`Payment: ${payModeLabel(row.name)}`, m(row.amount)]),
          ...report.byDay.map((row) => [`Day ${row.name}`, m(row.amount)]),
        ],
      };
    case 'items':
      return { kind: 'item-sales', header: ['Item', 'Qty', 'Amount'], rows: report.byItem.map((row) => [row.name, row.count, m(row.amount)]) };
    case 'tables':
      return {
        kind: 'table-sales',
        header: ['Type', 'Name', 'Bills', 'Amount'],
        rows: [
          ...report.byArea.map((row) => ['Area', row.name, row.count, m(row.amount)]),
          ...report.byTable.map((row) => ['Table', row.name, row.count, m(row.amount)]),
        ],
      };
    case 'gst':
      return {
        kind: 'gst',
        header: ['Group', 'GST %', 'Taxable value', 'CGST', 'SGST', 'Total GST'],
        rows: [...gstTable(report.byTax).lines, ...gstTable(report.byHsn).lines].map(taxCells),
      };
    case 'staff':
      return {
        kind: 'staff-sales',
        header: ['Role', 'Name', 'Bills', 'Amount'],
        rows: [
          ...report.byWaiter.map((row) => ['Captain', row.name, row.count, m(row.amount)]),
          ...report.byCashier.map((row) => ['Cashier', row.name, row.count, m(row.amount)]),
        ],
      };
    case 'profit':
      return {
        kind: 'profit',
        header: ['Line', 'Amount'],
        rows: [
          ['Net sales', m(report.total)],
          ['Purchases', m(report.purchases)],
          ['Expenses', m(report.expenses)],
          ...report.byExpense.map((row) => [`Expense: ${row.name}`, m(row.amount)]),
          ['Profit', m(profitOf(report))],
        ],
      };
    case 'audit':
      return {
        kind: 'audit',
        header: ['When', 'Action', 'Bill', 'Amount', 'Detail', 'By', 'Approved by'],
        rows: audit.map((row) => [
          row.createdAt,
          auditLabel(row.action),
          row.billNo ?? (row.orderId !== null ? row.orderId : ''),
          m(row.amount),
          row.detail,
          row.userName ?? '',
          row.approvedByName ?? '',
        ]),
      };
  }
}

/** "{kind}-{from}-to-{to}", the name a tab's CSV is saved under. */
export function csvName(kind: string, period: Period): string {
  return `${kind}-${period.from}-to-${period.to}`;
}
