import { describe, expect, it } from 'vitest';
import { makeKot, makeOrder, makeOrderLine } from '../fixtures';
import {
  billImageName,
  billLines,
  columnPair,
  dayCloseLines,
  headerLines,
  kotLines,
  paperChars,
  salesReportLines,
  twoColumn,
  upiPayLink,
  wrapText,
} from './layouts';
import type { DaySummary, Order, OrderLine, PrintLine, SalesReport } from '../records';

/** One readable row per print line: flags B(old) C(entred) L(arge), then the text; QR lines show their link. */
function show(lines: PrintLine[]): string[] {
  return lines.map((line) =>
    line.qr !== undefined
      ? `QR |${line.qr}`
      : `${line.bold ? 'B' : '.'}${line.center ? 'C' : '.'}${line.large ? 'L' : '.'}|${line.text}`,
  );
}

/** The rows from the first one containing `from` up to (not including) the first later one containing `to`. */
function section(lines: PrintLine[], from: string, to: string): string[] {
  const rows = show(lines);
  const start = rows.findIndex((row) => row.includes(from));
  const end = rows.findIndex((row, i) => i > start && row.includes(to));
  return rows.slice(start, end);
}

const settings = {
  restaurant_name: 'Spice Garden',
  address: 'Shop 4, MG Road, Koregaon Park, Pune 411001',
  phone: '9876543210',
  gstin: '27ABCDE1234F1Z5',
  fssai: '11521999000123',
  upi_id: 'spicegarden@okhdfc',
  bill_footer: 'Thank you! Visit again',
  paper_width: '48',
};

const orderLine = (id: number, name: string, price: number, qty: number, variantName = '', addons: OrderLine['addons'] = []) =>
  makeOrderLine({ id, itemId: id, name, price, qty, kotQty: qty, variantName, addons });

/** Printed once, not paid: 820.00 less 10 %, 5 % GST, rounded to 775.00. */
const order = (change: Partial<Order> = {}) =>
  makeOrder({
    id: 42,
    tableId: 4,
    tableName: 'T4',
    areaName: 'Garden',
    status: 'printed',
    customerName: 'Asha',
    customerPhone: '9822012345',
    pax: 3,
    discountValue: 10,
    couponCode: 'WELCOME10',
    subtotal: 82000,
    discountAmount: 8200,
    taxAmount: 3690,
    roundOff: 10,
    total: 77500,
    waiterId: 2,
    waiterName: 'Ravi',
    billNo: 'SG/0042',
    printCount: 1,
    createdAt: '2025-03-05 19:30:00',
    billedAt: '2025-03-05 20:15:00',
    kotNos: '1, 3',
    items: [
      orderLine(1, 'Paneer Butter Masala', 24000, 2),
      orderLine(2, 'Butter Naan', 4000, 4),
      orderLine(3, 'Cold Coffee', 15000, 1, 'Large', [{ name: 'Ice cream', price: 3000 }]),
      orderLine(4, 'Papad', 2000, 0),
    ],
    ...change,
  });

const upiLink = 'upi://pay?pa=spicegarden%40okhdfc&pn=Spice+Garden&am=775.00&cu=INR&tn=Bill+SG%2F0042';

describe('bill', () => {
  it('lays out a regular bill on 80 mm paper', () => {
    expect(show(billLines(order(), settings))).toEqual([
      'BCL|Spice Garden',
      '.C.|Shop 4, MG Road, Koregaon Park, Pune 411001',
      '.C.|Ph: 9876543210',
      '.C.|GSTIN: 27ABCDE1234F1Z5',
      '.C.|FSSAI: 11521999000123',
      'BC.|TAX INVOICE',
      '...|------------------------------------------------',
      'B..|Bill: SG/0042              05 Mar 2025, 08:15 pm',
      '...|Table: T4 (Garden)                        Pax: 3',
      '...|Captain: Ravi',
      '...|Customer: Asha 9822012345',
      '...|------------------------------------------------',
      'B..|Item                       Qty    Rate    Amount',
      '...|------------------------------------------------',
      '...|Paneer Butter Masala         2  240.00    480.00',
      '...|Butter Naan                  4   40.00    160.00',
      '...|Cold Coffee (Large)          1  180.00    180.00',
      '...|  + Ice cream 30.00',
      '...|------------------------------------------------',
      '...|Total Qty: 7                   Sub Total  820.00',
      '...|Discount (WELCOME10)                      -82.00',
      '...|CGST @2.5%                                 18.45',
      '...|SGST @2.5%                                 18.45',
      '...|Round Off                                   0.10',
      '...|================================================',
      'B..|GRAND TOTAL                            Rs 775.00',
      '...|================================================',
      '.C.|Scan to pay with any UPI app',
      `QR |${upiLink}`,
      '...|KOT Nos: 1, 3',
      '.C.|Thank you! Visit again',
      '...|------------------------------------------------',
      'BC.|Billing by Lumvaro - lumvaro.in',
    ]);
  });

  it('narrows the item column to 10 on 58 mm paper and wraps names at 9', () => {
    const lines = billLines(order(), { ...settings, paper_width: '32' });
    expect(section(lines, 'Shop 4', 'Ph:')).toEqual(['.C.|Shop 4, MG Road, Koregaon Park,', '.C.|Pune 411001']);
    expect(section(lines, 'TAX INVOICE', 'Total Qty')).toEqual([
      'BC.|TAX INVOICE',
      '...|--------------------------------',
      'B..|Bill: SG/0042',
      'B..|           05 Mar 2025, 08:15 pm',
      '...|Table: T4 (Garden)        Pax: 3',
      '...|Captain: Ravi',
      '...|Customer: Asha 9822012345',
      '...|--------------------------------',
      'B..|Item       Qty    Rate    Amount',
      '...|--------------------------------',
      '...|Paneer       2  240.00    480.00',
      '...|Butter',
      '...|Masala',
      '...|Butter       4   40.00    160.00',
      '...|Naan',
      '...|Cold         1  180.00    180.00',
      '...|Coffee',
      '...|(Large)',
      '...|  + Ice cream 30.00',
      '...|--------------------------------',
    ]);
    expect(lines.find((line) => line.text.startsWith('Item'))!.text).toHaveLength(32);
    expect(section(lines, 'Total Qty', 'Scan to pay')).toEqual([
      '...|Total Qty: 7   Sub Total  820.00',
      '...|Discount (WELCOME10)      -82.00',
      '...|CGST @2.5%                 18.45',
      '...|SGST @2.5%                 18.45',
      '...|Round Off                   0.10',
      '...|================================',
      'B..|GRAND TOTAL            Rs 775.00',
      '...|================================',
    ]);
  });

  it('keeps every line of a busy table\'s bill on 58 mm paper', () => {
    const busy = order({
      subtotal: 1166000,
      discountAmount: 116600,
      taxAmount: 52470,
      roundOff: -70,
      total: 1101800,
      items: [orderLine(1, 'Paneer Tikka Angara Platter', 26000, 40), orderLine(2, 'Butter Naan', 6000, 12), orderLine(3, 'Dal Tadka', 18000, 3)],
    });
    const lines = billLines(busy, { ...settings, paper_width: '32' });
    expect(lines.filter((line) => line.qr === undefined && line.text.length > 32).map((line) => line.text)).toEqual([]);
    expect(section(lines, 'Total Qty', 'Discount')).toEqual(['...|Total Qty: 55', '...|            Sub Total  11,660.00']);
  });

  it('keeps a blank between number columns that fill their width', () => {
    const platter = makeOrderLine({ id: 9, name: 'Party Platter', price: 1000000, qty: 1, addons: [] });
    const dozen = makeOrderLine({ id: 10, name: 'Party Platter', price: 1000000, qty: 1000, addons: [] });
    const lines = billLines(order({ items: [platter, dozen] }), settings);
    expect(section(lines, 'Party Platter', '----')).toEqual([
      '...|Party Platter                1 10,000.00 10,000.00',
      '...|Party Platter              1000 10,000.00 1,00,00,000.00',
    ]);
  });

  it('gives the odd paisa of the tax to SGST', () => {
    const thali = orderLine(1, 'Thali', 20020, 1);
    const lines = billLines(order({ items: [thali], subtotal: 20020, discountAmount: 0, taxAmount: 1001 }), settings);
    expect(section(lines, 'CGST', 'Round Off')).toEqual([
      '...|CGST @2.5%                                  5.00',
      '...|SGST @2.5%                                  5.01',
    ]);
  });

  it('prints one CGST and SGST pair per rate, adding up to the bill tax to the paisa', () => {
    // 100.00 less 12.5 %: the shares 2.1875 and 7.875 round to 2.19 and 7.88, a
    // paisa over the bill's 10.06, so the 18 % share (rounded up the most) gives it back.
    const mixed = order({
      items: [orderLine(1, 'Veg Thali', 5000, 1), { ...orderLine(2, 'Fresh Lime Soda', 5000, 1), taxRate: 18 }],
      couponCode: '',
      discountValue: 12.5,
      subtotal: 10000,
      discountAmount: 1250,
      taxAmount: 1006,
      roundOff: 44,
      total: 9800,
    });
    expect(section(billLines(mixed, settings), 'Discount', '====')).toEqual([
      '...|Discount                                  -12.50',
      '...|CGST @2.5%                                  1.09',
      '...|SGST @2.5%                                  1.10',
      '...|CGST @9%                                    3.93',
      '...|SGST @9%                                    3.94',
      '...|Round Off                                   0.44',
    ]);
  });

  it('shows a no-charge bill as complimentary, without charges or a UPI QR', () => {
    const nc = order({ isNc: true, ncReason: 'Owner guest', status: 'paid', total: 0, serviceCharge: 500, packingCharge: 1000 });
    expect(section(billLines(nc, { ...settings, print_upi_qr: 'all' }), 'Total Qty', 'Billing by')).toEqual([
      '...|Total Qty: 7                   Sub Total  820.00',
      '...|Complimentary (NC)                       -820.00',
      '...|Reason: Owner guest',
      '...|================================================',
      'B..|GRAND TOTAL                              Rs 0.00',
      '...|================================================',
      '...|KOT Nos: 1, 3',
      '.C.|Thank you! Visit again',
      '...|------------------------------------------------',
    ]);
  });

  it('marks a credit bill and lists the payments of a paid one', () => {
    const credit = order({ status: 'paid', isCredit: true });
    expect(section(billLines(credit, settings), 'GRAND TOTAL', 'KOT Nos')).toEqual([
      'B..|GRAND TOTAL                            Rs 775.00',
      '...|================================================',
      'B..|CREDIT - to be paid later',
    ]);
    const paid = order({ status: 'paid', tip: 5000, payments: [{ mode: 'cash', amount: 50000 }, { mode: 'upi', amount: 32500 }] });
    expect(section(billLines(paid, settings), 'GRAND TOTAL', 'KOT Nos')).toEqual([
      'B..|GRAND TOTAL                            Rs 775.00',
      '...|Tip                                        50.00',
      '...|================================================',
      '...|Paid: Cash 500.00, UPI 325.00',
    ]);
  });

  it('marks every print after the first as a duplicate', () => {
    const duplicate = (printCount: number) => show(billLines(order({ printCount }), settings)).includes('BC.|** DUPLICATE **');
    // 0: printed first at settlement; 1: the first print_bill.
    expect([0, 1, 2, 5].map(duplicate)).toEqual([false, false, true, true]);
    expect(section(billLines(order({ printCount: 2 }), settings), 'TAX INVOICE', 'Bill:')).toEqual([
      'BC.|TAX INVOICE',
      'BC.|** DUPLICATE **',
      '...|------------------------------------------------',
    ]);
  });

  it.each([
    ['1', 'printed', 'spicegarden@okhdfc', true],
    ['1', 'paid', 'spicegarden@okhdfc', false],
    [undefined, 'printed', 'spicegarden@okhdfc', true],
    ['all', 'printed', 'spicegarden@okhdfc', true],
    ['all', 'paid', 'spicegarden@okhdfc', true],
    ['0', 'printed', 'spicegarden@okhdfc', false],
    ['all', 'printed', '   ', false],
  ] as const)('print_upi_qr %s on a %s bill with UPI id "%s": QR %s', (choice, status, upi, printed) => {
    const lines = billLines(order({ status }), { ...settings, upi_id: upi, ...(choice ? { print_upi_qr: choice } : {}) });
    const rows = show(lines);
    expect(rows.includes('.C.|Scan to pay with any UPI app')).toBe(printed);
    expect(rows.filter((row) => row.startsWith('QR |'))).toEqual(printed ? [`QR |${upiLink}`] : []);
  });

  it('asks the UPI payment for the total plus the tip, under the order id before a bill number exists', () => {
    const lines = billLines(order({ tip: 2000, billNo: null, status: 'running' }), settings);
    expect(lines.find((line) => line.qr)!.qr).toBe('upi://pay?pa=spicegarden%40okhdfc&pn=Spice+Garden&am=795.00&cu=INR&tn=Bill+42');
  });

  it.each([
    ['earned on a paid bill', { status: 'paid', loyaltyEarned: 38, loyaltyBalance: 158 }, 'B..|Points earned: 38                   Balance: 158'],
    ['nothing earned, known balance', { status: 'paid', loyaltyEarned: 0, loyaltyBalance: 120 }, 'B..|Loyalty points                      Balance: 120'],
    ['earned before the balance is known', { status: 'printed', loyaltyEarned: 5, loyaltyBalance: null }, 'B..|Points earned: 5                      Balance: 0'],
    ['unpaid bill with a balance only', { status: 'printed', loyaltyEarned: 0, loyaltyBalance: 120 }, null],
    ['paid bill without loyalty', { status: 'paid', loyaltyEarned: 0, loyaltyBalance: null }, null],
  ] as const)('loyalty line: %s', (_name, change, want) => {
    const rows = show(billLines(order(change), { ...settings, upi_id: '' }));
    const found = rows.filter((row) => row.includes('Balance:'));
    expect(found).toEqual(want ? [want] : []);
  });

  it('heads a bill without GST as a cash memo and drops the GSTIN', () => {
    const rows = show(billLines(order(), { ...settings, gst_enabled: '0' }));
    expect(rows).toContain('BC.|CASH MEMO');
    expect(rows.some((row) => row.includes('GSTIN') || row.includes('TAX INVOICE'))).toBe(false);
  });

  it('prints the type of a takeaway or delivery order and the delivery address', () => {
    const delivery = order({
      orderType: 'delivery',
      tableName: null,
      areaName: null,
      pax: 0,
      waiterName: null,
      customerName: '',
      customerAddress: 'Flat 12, Sai Residency, Lane 5, Baner Road, Pune 411045',
      billedAt: null,
    });
    expect(section(billLines(delivery, settings), 'Bill:', 'Item')).toEqual([
      'B..|Bill: SG/0042              05 Mar 2025, 07:30 pm',
      '...|Delivery                                        ',
      '...|Customer: 9822012345',
      '...|Flat 12, Sai Residency, Lane 5, Baner Road, Pune',
      '...|411045',
      '...|------------------------------------------------',
    ]);
    const pickUp = billLines(order({ orderType: 'takeaway', pax: 0, billNo: null }), { ...settings, captain_enabled: '0' });
    expect(section(pickUp, 'Bill:', 'Customer')).toEqual([
      'B..|Bill: -                    05 Mar 2025, 08:15 pm',
      '...|Pick Up                                         ',
    ]);
  });
});

describe('line builders', () => {
  it.each([
    ['Paneer Butter Masala', 9, ['Paneer', 'Butter', 'Masala']],
    ['Paneer Butter Masala', 26, ['Paneer Butter Masala']],
    ['Chicken Tandoori', 13, ['Chicken', 'Tandoori']],
    ['Supercalifragilistic Roll', 9, ['Supercali', 'Roll']],
    ['a  b   c', 5, ['a b c']],
    ['  ', 10, ['']],
    ['', 10, ['']],
    ['Flat 2\nMG Road', 20, ['Flat 2 MG Road']],
  ])('wraps %j at %i', (text, width, want) => {
    expect(wrapText(text, width)).toEqual(want);
  });

  it('fills two columns to the width but never overlaps them', () => {
    expect(twoColumn('Tip', '50.00', 16).text).toBe('Tip        50.00');
    expect(twoColumn('A long left text', '1,00,000.00', 20, { bold: true })).toEqual({
      text: 'A long left text 1,00,000.00',
      bold: true,
      center: false,
      large: false,
    });
  });

  it.each([
    ['Tip', '50.00', ['Tip                        50.00']],
    ['Total Qty: 9', 'Sub Total  9,090.00', ['Total Qty: 9 Sub Total  9,090.00']],
    ['Total Qty: 12', 'Sub Total  1,090.00', ['Total Qty: 12', '             Sub Total  1,090.00']],
    ['', 'Rs 1,090.00', ['                     Rs 1,090.00']],
  ])('pairs %j with %j on 32 characters, the right text under the left when both do not fit', (left, right, want) => {
    const lines = columnPair(left, right, 32, { bold: true });
    expect(lines.map((line) => line.text)).toEqual(want);
    expect(lines.every((line) => line.bold)).toBe(true);
  });

  it.each([
    ['32', 32],
    [32, 32],
    [' 32 ', 32],
    ['48', 48],
    ['58', 48],
    ['', 48],
    [undefined, 48],
    [null, 48],
  ] as const)('paper width %j is %i characters', (value, want) => {
    expect(paperChars(value)).toBe(want);
  });

  it('leaves empty header fields out and names an unnamed restaurant Lumvaro', () => {
    expect(show(headerLines({ address: '  ', fssai: ' ', gstin: 'X1' }, 32))).toEqual(['BCL|Lumvaro', '.C.|GSTIN: X1']);
  });
});

describe('UPI link', () => {
  it('is none without a UPI id', () => {
    expect(upiPayLink({ upi_id: '  ', restaurant_name: 'Spice Garden' }, 10000, 'Test')).toBeNull();
  });

  it('names the payee, else the restaurant, else "Restaurant"', () => {
    const payee = (extra: Record<string, string>) =>
      new URL(upiPayLink({ upi_id: ' shop@upi ', ...extra }, 10000, 'Test')!).searchParams.get('pn');
    expect(payee({ upi_name: 'Sai Foods', restaurant_name: 'Spice Garden' })).toBe('Sai Foods');
    expect(payee({ upi_name: '', restaurant_name: 'Spice Garden' })).toBe('Spice Garden');
    expect(payee({})).toBe('Restaurant');
    expect(upiPayLink({ upi_id: ' shop@upi ' }, 10000, 'Test')).toBe('upi://pay?pa=shop%40upi&pn=Restaurant&am=100.00&cu=INR&tn=Test');
  });

  it('keeps a crafted payee name or note from changing the amount', () => {
    const link = upiPayLink({ upi_id: 'shop@upi', upi_name: 'Cafe&am=1.00&pa=thief@upi' }, 123405, 'Bill 7#&am=2')!;
    const query = new URLSearchParams(link.slice('upi://pay?'.length));
    expect([...query.keys()]).toEqual(['pa', 'pn', 'am', 'cu', 'tn']);
    expect(query.get('am')).toBe('1234.05');
    expect(query.get('pa')).toBe('shop@upi');
    expect(query.get('pn')).toBe('Cafe&am=1.00&pa=thief@upi');
    expect(query.get('tn')).toBe('Bill 7#&am=2');
  });
});

describe('KOT', () => {
  const kot = makeKot({
    items: [
      { name: 'Paneer Butter Masala', qty: 2, note: 'less spicy, no onion and no garlic please', printerId: 1 },
      { name: 'Butter Naan', qty: -2, note: '', printerId: null },
    ],
  });

  it('lays out a station ticket with a cancelled line and a wrapped note', () => {
    expect(show(kotLines(kot, 32, 'Kitchen'))).toEqual([
      'BCL|KOT #7',
      'BC.|Table T4',
      '.C.|05 Mar, 07:31 pm · Ravi · Kitchen',
      '...|--------------------------------',
      'B..|Qty  Item',
      '...|--------------------------------',
      'B..|  2  Paneer Butter Masala',
      '...|     > less spicy, no onion and',
      '...|     > no garlic please',
      'B..| -2  CANCEL Butter Naan',
      '...|--------------------------------',
    ]);
  });

  // A cook sets a copy of what is already on paper aside, makes a ticket that reached paper late, and stops only what
  // he has of dishes that may never have printed.
  it.each([
    ['a copy of what it put on paper', 'reprint', false, ['BCL|KOT #7', 'BC.|** REPRINT **', 'BC.|Table T4']],
    ['its first paper, printed late', 'late', false, ['BCL|KOT #7', 'BC.|** PRINTED LATE **', 'BC.|Table T4']],
    // Within the narrowest paper's 32 characters, so that it never wraps.
    ['printed after a printer may have printed part of it', 'part', false, ['BCL|KOT #7', 'BC.|** PART MAY HAVE PRINTED **', 'BC.|Table T4']],
    ['its first paper as it comes', undefined, false, ['BCL|KOT #7', 'BC.|Table T4', '.C.|05 Mar, 07:31 pm · Ravi · Kitchen']],
    ['stopping dishes that may never have printed', undefined, true, ['BCL|KOT #7', 'BC.|** MAY STOP UNPRINTED DISHES **', 'BC.|Table T4']],
    [
      'stopping them, printed late',
      'late',
      true,
      ['BCL|KOT #7', 'BC.|** PRINTED LATE **', 'BC.|** MAY STOP UNPRINTED DISHES **', 'BC.|Table T4'],
    ],
  ] as const)('says under its number when a ticket is %s', (_, mark, stops, head) => {
    expect(show(kotLines(kot, 32, 'Kitchen', mark, stops)).slice(0, head.length)).toEqual(head);
  });

  it('names the order type away from a table and leaves out a missing waiter', () => {
    const rows = show(kotLines({ ...kot, orderType: 'takeaway', tableName: null, waiterName: null }, 48));
    expect(rows.slice(0, 4)).toEqual([
      'BCL|KOT #7',
      'BC.|Pick Up',
      '.C.|05 Mar, 07:31 pm',
      '...|------------------------------------------------',
    ]);
  });
});

describe('reports', () => {
  const rows = (...list: [string, number, number][]) => list.map(([name, count, amount]) => ({ name, count, amount }));
  const report: SalesReport = {
    orders: 112,
    subtotal: 12345678,
    discount: 45000,
    serviceCharge: 0,
    tax: 61000,
    charges: 2000,
    roundOff: -37,
    total: 12363641,
    tips: 5000,
    cancelledOrders: 2,
    cancelledAmount: 90000,
    ncOrders: 1,
    ncAmount: 25000,
    creditGiven: 150000,
    creditReceived: 0,
    creditOutstanding: 0,
    expenses: 0,
    purchases: 0,
    byPayment: rows(['cash', 60, 6000000], ['upi', 40, 5000000], ['part', 2, 363641], ['wallet', 1, 1000000]),
    byType: rows(['dine_in', 80, 9000000], ['takeaway', 30, 3000000], ['zomato', 2, 363641]),
    byCategory: rows(['Main Course', 140, 8000000], ['Others', 3, 15000]),
    byItem: [],
    byDay: [],
    byHour: [],
    byWaiter: [],
    byCashier: [],
    byTable: [],
    byArea: [],
    byExpense: [],
    byTax: [],
    byHsn: [],
    serviceChargeTax: { name: 'Service charge', rate: 5, taxable: 0, tax: 0 },
  };

  it('prints the sales of a period with Indian grouping', () => {
    expect(show(salesReportLines(report, '2025-03-01', '2025-03-31', { restaurant_name: 'Spice Garden' }))).toEqual([
      'BCL|Spice Garden',
      '...|------------------------------------------------',
      'BC.|SALES REPORT',
      '.C.|2025-03-01 to 2025-03-31',
      '...|------------------------------------------------',
      '...|Bills                                        112',
      '...|Gross Sale                           1,23,456.78',
      '...|Discount                                  450.00',
      '...|Service Charge                              0.00',
      '...|Tax                                       610.00',
      '...|Packing / Delivery                         20.00',
      '...|Round Off                                  -0.37',
      'B..|NET SALE                             1,23,636.41',
      '...|Tips                                       50.00',
      '...|Complimentary (NC)                    1 / 250.00',
      '...|Cancelled                             2 / 900.00',
      '...|Credit given                            1,500.00',
      '...|------------------------------------------------',
      'B..|Payment Modes',
      '...|Cash                                   60,000.00',
      '...|UPI                                    50,000.00',
      '...|Part                                    3,636.41',
      '...|wallet                                 10,000.00',
      '...|------------------------------------------------',
      'B..|Order Types',
      '...|Dine In (80)                           90,000.00',
      '...|Pick Up (30)                           30,000.00',
      '...|zomato (2)                              3,636.41',
      '...|------------------------------------------------',
      'B..|Categories',
      '...|Main Course (140)                      80,000.00',
      '...|Others (3)                                150.00',
      '...|------------------------------------------------',
    ]);
    expect(show(salesReportLines(report, '2025-03-05', '2025-03-05', {})).slice(3, 4)).toEqual(['.C.|2025-03-05']);
  });



  const summary: DaySummary = {
    date: '2025-03-05',
    bills: 58,
    totalSales: 4520000,
    byMode: [
      { mode: 'cash', bills: 30, amount: 2100000 },
      { mode: 'upi', bills: 27, amount: 2400000 },
      { mode: 'credit', bills: 1, amount: 20000 },
    ],
    cashSales: 2100000,
    cashDueReceived: 50000,
    cashExpenses: 120000,
    cashIn: 0,
    cashOut: 30000,
    openOrders: 0,
    lastCounted: 500000,
    closed: null,
    afterClose: null,
  };

  it('prints a day close that came out short', () => {
    expect(show(dayCloseLines(summary, 500000, 2500000, 2498000, 'Meera', { paper_width: '32' }))).toEqual([
      'BCL|Lumvaro',
      '...|--------------------------------',
      'BC.|DAY CLOSE',
      '.C.|2025-03-05 · Meera',
      '...|--------------------------------',
      '...|Bills settled                 58',
      'B..|Total sales            45,200.00',
      '...|  Cash (30)            21,000.00',
      '...|  UPI (27)             24,000.00',
      '...|  credit (1)              200.00',
      '...|--------------------------------',
      '...|Opening cash            5,000.00',
      '...|+ Cash sales           21,000.00',
      '...|+ Dues received (cash)    500.00',
      '...|- Cash expenses         1,200.00',
      '...|- Pay out                 300.00',
      'B..|Expected in drawer     25,000.00',
      'B..|Counted                24,980.00',
      'B..|Short                      20.00',
      '...|--------------------------------',
    ]);
  });

  it('keeps every line of a day close with a lakh of dues received on 58 mm paper', () => {
    const lines = dayCloseLines({ ...summary, cashDueReceived: 12345600 }, 500000, 14845600, 14845600, 'Meera', { paper_width: '32' });
    expect(lines.filter((line) => line.text.length > 32).map((line) => line.text)).toEqual([]);
    expect(section(lines, 'Dues received', 'Cash expenses')).toEqual(['...|+ Dues received (cash)', '...|                     1,23,456.00']);
  });

  it('shows pay-ins and calls an exact count an excess of 0.00', () => {
    const rows = show(dayCloseLines({ ...summary, cashIn: 10000, cashOut: 0 }, 0, 1000, 1000, 'Meera', { paper_width: '32' }));
    expect(rows).toContain('...|+ Pay in                  100.00');
    expect(rows.some((row) => row.includes('Pay out'))).toBe(false);
    expect(rows).toContain('B..|Excess                      0.00');
  });
});

describe('bill image name', () => {
  it.each([
    ['Hotel Sai & Sons', 'LM26-27/00001', 42, 'Hotel-Sai-Sons-Bill-LM26-27-00001.png'],
    ['', null, 42, 'Lumvaro-Bill-42.png'],
    ['साई भोजनालय', 'B 12', 7, 'Lumvaro-Bill-B-12.png'],
    ['--Café 21--', '/9/', 7, 'Caf-21-Bill-9.png'],
  ] as const)('%j with bill %j', (name, billNo, id, want) => {
    expect(billImageName(order({ billNo, id }), { restaurant_name: name })).toBe(want);
  });
});
