// The three files for the restaurant's accountant: the accounting package's
// import file with one sales voucher per day, the GST sales register with
// every bill, and the GST rate summary. Built from the program's rows alone.
import { csvMoney, csvText } from '../../shared/csv';
import type { AccountsRow, SalesReport, Settings, TaxRow } from '../../shared/records';
import { splitTax } from './report';

export const TALLY_LEDGERS = [
  { key: 'tally_sales', label: 'Sales ledger', fallback: 'Sales' },
  { key: 'tally_cgst', label: 'CGST ledger', fallback: 'Output CGST' },
  { key: 'tally_sgst', label: 'SGST ledger', fallback: 'Output SGST' },
  { key: 'tally_cash', label: 'Cash ledger', fallback: 'Cash' },
  { key: 'tally_upi', label: 'UPI ledger', fallback: 'UPI Collections' },
  { key: 'tally_card', label: 'Card ledger', fallback: 'Card Collections' },
  { key: 'tally_other', label: 'Other payments ledger', fallback: 'Other Receipts' },
  { key: 'tally_credit', label: 'Credit bills ledger', fallback: 'Credit Customers' },
  { key: 'tally_loyalty', label: 'Loyalty points ledger', fallback: 'Loyalty Points Redeemed' },
  { key: 'tally_roundoff', label: 'Round off ledger', fallback: 'Round Off' },
  { key: 'tally_tips', label: 'Tips ledger', fallback: 'Staff Tips Payable' },
] as const;

export type LedgerKey = (typeof TALLY_LEDGERS)[number]['key'];
export type Ledgers = Readonly<Record<LedgerKey, string>>;

/** Each ledger's trimmed name, or its default when the setting is empty. */
export function ledgerNames(settings: Settings): Ledgers {
  const names = {} as Record<LedgerKey, string>;
  for (const { key, fallback } of TALLY_LEDGERS) names[key] = (settings[key] ?? '').trim() || fallback;
  return names;
}

/** One paid bill of `accounts_export`, with its derived amounts (paise). */
export interface ExportBill {
  day: string;
  billNo: string;
  orderType: string;
  customerName: string;
  customerPhone: string;
  tax: number;
  roundOff: number;
  total: number;
  tip: number;
  isNc: boolean;
  isCredit: boolean;
  pays: Readonly<Record<string, number>>;
  taxable: number;
  cgst: number;
  sgst: number;
  creditDue: number;
}

// A number or other stray value where text belongs is shown as the program sent it.
// eslint-disable-next-line @typescript-eslint/no-base-to-string
const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));
const paise = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const flag = (value: unknown): boolean => value === true || value === 1 || value === '1';

/** The `pays` text as mode → paise; empty, unreadable or odd text counts as no payments. */
function readPays(value: unknown): Record<string, number> {
  if (typeof value !== 'string' || value.trim() === '') return {};
  try {
    const parsed: unknown = JSON.parse(value);
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
    const pays: Record<string, number> = {};
    for (const [mode, amount] of Object.entries(parsed)) pays[mode] = paise(amount);
    return pays;
  } catch {
    return {};
  }
}

export function exportBill(row: AccountsRow): ExportBill {
  const tax = paise(row.taxAmount);
  const roundOff = paise(row.roundOff);
  const total = paise(row.total);
  const tip = paise(row.tip);
  const pays = readPays(row.pays);
  const paid = Object.values(pays).reduce((sum, amount) => sum + amount, 0);
  return {
    day: text(row.day),
    billNo: text(row.billNo),
    orderType: text(row.orderType),
    customerName: text(row.customerName),
    customerPhone: text(row.customerPhone),
    tax,
    roundOff,
    total,
    tip,
    isNc: flag(row.isNc),
    isCredit: flag(row.isCredit),
    pays,
    taxable: total - tax - roundOff,
    ...splitTax(tax),
    creditDue: Math.max(0, total + tip - paid),
  };
}

// XML 1.0 allows tab, line feed, carriage return and the ranges below; a
// control character typed on a phone would make the whole file unreadable.
const kForbiddenInXml = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;

/** Text fit for the file: characters XML 1.0 forbids dropped, the five special ones escaped. */
export function xmlText(value: string): string {
  return value
    .replace(kForbiddenInXml, '')
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&apos;');
}

const kDebits = [
  ['tally_cash', 'cash'],
  ['tally_upi', 'upi'],
  ['tally_card', 'card'],
  ['tally_other', 'other'],
  ['tally_loyalty', 'loyalty'],
] as const;

function ledgerEntry(name: string, amount: number, debit: boolean): string {
  const positive = debit ? amount > 0 : amount < 0;
  const written = `${positive ? '-' : ''}${csvMoney(Math.abs(amount))}`;
  return (
    `<ALLLEDGERENTRIES.LIST><LEDGERNAME>${xmlText(name)}</LEDGERNAME>` +
    `<ISDEEMEDPOSITIVE>${positive ? 'Yes' : 'No'}</ISDEEMEDPOSITIVE><AMOUNT>${written}</AMOUNT></ALLLEDGERENTRIES.LIST>`
  );
}

function dayVoucher(day: string, bills: readonly ExportBill[], ledgers: Ledgers): string {
  const sum = (pick: (bill: ExportBill) => number) => bills.reduce((total, bill) => total + pick(bill), 0);
  const debits: Array<[string, number]> = [
    ...kDebits.map(([key, mode]): [string, number] => [ledgers[key], sum((bill) => bill.pays[mode] ?? 0)]),
    [ledgers.tally_credit, sum((bill) => bill.creditDue)],
  ];
  const cgst = sum((bill) => bill.cgst);
  const credits: Array<[string, number]> = [
    [ledgers.tally_sales, sum((bill) => bill.taxable)],
    [ledgers.tally_cgst, cgst],
    [ledgers.tally_sgst, sum((bill) => bill.tax) - cgst],
    [ledgers.tally_roundoff, sum((bill) => bill.roundOff)],
    [ledgers.tally_tips, sum((bill) => bill.tip)],
  ];
  const d8 = day.replaceAll('-', '');
  const numbers = bills.map((bill) => bill.billNo).filter((no) => no !== '');
  const range = numbers.length ? ` (${numbers[0]} to ${numbers[numbers.length - 1]})` : '';
  return [
    '<TALLYMESSAGE xmlns:UDF="TallyUDF"><VOUCHER VCHTYPE="Sales" ACTION="Create" OBJVIEW="Accounting Voucher View">',
    `<DATE>${d8}</DATE><VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>LM-${d8}</VOUCHERNUMBER>`,
    `<NARRATION>${xmlText(`Lumvaro sales ${day}: ${bills.length} bills${range}`)}</NARRATION>`,
    '<PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>',
    ...debits.filter(([, amount]) => amount !== 0).map(([name, amount]) => ledgerEntry(name, amount, true)),
    ...credits.filter(([, amount]) => amount !== 0).map(([name, amount]) => ledgerEntry(name, amount, false)),
    '</VOUCHER></TALLYMESSAGE>',
  ].join('\n');
}

/** The import file: one voucher per day in the order of its first bill; no-charge bills stay out. */
export function tallyXml(bills: readonly ExportBill[], settings: Settings): string {
  const ledgers = ledgerNames(settings);
  const days = new Map<string, ExportBill[]>();
  for (const bill of bills) {
    if (bill.isNc) continue;
    const list = days.get(bill.day);
    if (list) list.push(bill);
    else days.set(bill.day, [bill]);
  }
  const company = (settings.tally_company ?? '').trim();
  const current = company ? `<STATICVARIABLES><SVCURRENTCOMPANY>${xmlText(company)}</SVCURRENTCOMPANY></STATICVARIABLES>` : '';
  return [
    '<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>',
    `<REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME>${current}</REQUESTDESC>`,
    '<REQUESTDATA>',
    ...[...days].map(([day, list]) => dayVoucher(day, list, ledgers)),
    '</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>',
    '',
  ].join('\n');
}

/** Every bill of the period, no-charge bills included with no taxable value. */
export function gstRegisterCsv(bills: readonly ExportBill[]): string {
  const m = csvMoney;
  return csvText(
    ['Date', 'Bill no', 'Type', 'Customer', 'Phone', 'Taxable value', 'CGST', 'SGST', 'Round off', 'Bill total', 'Tip',
      'Cash', 'UPI', 'Card', 'Other', 'Loyalty points', 'Credit due', 'Status'],
    bills.map((bill) => [
      bill.day,
      bill.billNo,
      bill.orderType,
      bill.customerName,
      bill.customerPhone,
      m(bill.isNc ? 0 : bill.taxable),
      m(bill.isNc ? 0 : bill.cgst),
      m(bill.isNc ? 0 : bill.sgst),
      m(bill.roundOff),
      m(bill.total),
      m(bill.tip),
      ...(['cash', 'upi', 'card', 'other', 'loyalty'] as const).map((mode) => m(bill.pays[mode] ?? 0)),
      m(bill.isNc ? 0 : bill.creditDue),
      bill.isNc ? 'Complimentary (NC)' : bill.isCredit ? 'Credit' : 'Paid',
    ]),
  );
}

/**
 * Totals per GST rate, then per HSN code; each list ends with the service
 * charge's GST when the bills charged one, so that each adds up to the tax
 * the bills collected, as the GST sales register lists it.
 */
export function gstRateSummaryCsv(report: SalesReport): string {
  const service = report.serviceChargeTax;
  const charged = service && (service.taxable !== 0 || service.tax !== 0) ? [service] : [];
  const rows: Array<[string, TaxRow]> = [
    ...[...report.byTax, ...charged].map((row): [string, TaxRow] => ['GST rate', row]),
    ...[...report.byHsn, ...charged].map((row): [string, TaxRow] => ['HSN', row]),
  ];
  return csvText(
    ['By', 'Group / HSN', 'GST %', 'Taxable value', 'CGST', 'SGST', 'Total GST'],
    rows.map(([by, row]) => {
      const { cgst, sgst } = splitTax(row.tax);
      return [by, row.name, row.rate, csvMoney(row.taxable), csvMoney(cgst), csvMoney(sgst), csvMoney(row.tax)];
    }),
  );
}

/** The folder of a saved file's path: everything before its last component. */
export function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut > 0 ? path.slice(0, cut) : path;
}
