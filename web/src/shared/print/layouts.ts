// Every printed document of the restaurant as a list of print lines: the bill,
// the kitchen ticket, the sales report and the day-close slip. The routines are
// pure; the print routing sends the lists to a printer. Printed documents are
// always English, whatever language the screen speaks.
import { formatDateTime } from '../dates';
import { halfRate, taxByRate } from '../gst';
import { formatMoney, roundHalfAway } from '../money';
import { lineLabel, orderTypeLabel, payModeLabel, unitPrice } from '../orders';
import type { DayFigures, DaySummary, Kot, Order, PrintLine, SalesReport, Settings } from '../records';
import { switchOn } from '../switches';

export interface LineFlags {
  bold?: boolean;
  center?: boolean;
  large?: boolean;
}

/** The site named on the last line of every bill. */
export const kVendorSite = 'lumvaro.in';

export function printLine(text: string, flags: LineFlags = {}): PrintLine {
  return { text, bold: flags.bold ?? false, center: flags.center ?? false, large: flags.large ?? false };
}

function qrLine(text: string): PrintLine {
  return { ...printLine(text), qr: text };
}

/** 32 characters when the width reads as the number 32 (58 mm paper), else 48 (80 mm). */
export function paperChars(value: number | string | null | undefined): 32 | 48 {
  return value !== null && Number(value) === 32 ? 32 : 48;
}

// Locale output may hold narrow or no-break blanks; the receipt printer's
// character set has only the ASCII blank, and anything else would force the
// whole line into a picture.
const asciiBlanks = (text: string) => text.replace(/[\u00a0\u2007\u202f]/g, ' ');

/** Rupees on paper: "1,23,456.78", a minus for negative amounts, no currency sign. */
export function paperMoney(paise: number): string {
  return asciiBlanks(formatMoney(paise, false));
}

/** A stored local time on paper: "05 Mar, 07:30 pm", with the year "05 Mar 2025, 07:30 pm"; empty when missing. */
export function paperDateTime(stamp: string | null | undefined, withYear = false): string {
  return asciiBlanks(formatDateTime(stamp, 'en', withYear));
}

function separator(width: number, char = '-'): PrintLine {
  return printLine(char.repeat(width));
}

/** Left text, at least one blank, right text, filling the width; nothing is cut. */
export function twoColumn(left: string, right: string, width: number, flags: LineFlags = {}): PrintLine {
  return printLine(left + ' '.repeat(Math.max(1, width - left.length - right.length)) + right, flags);
}

/**
 * Two columns on one line when they fit the width with a blank between them;
 * otherwise the left text on a line of its own and the right text under it at
 * the right edge. A printer would carry the overflow of a wider line onto the
 * next line by itself and split the amount in two.
 */
export function columnPair(left: string, right: string, width: number, flags: LineFlags = {}): PrintLine[] {
  if (!left || !right || left.length + 1 + right.length <= width) return [twoColumn(left, right, width, flags)];
  return [printLine(left, flags), twoColumn('', right, width, flags)];
}

/**
 * Word wrap to a width: white space collapses, a word longer than the width
 * is cut to it. Always at least one line (possibly empty).
 */
export function wrapText(text: string, width: number): string[] {
  const out: string[] = [];
  let current = '';
  // Line breaks count as blanks: a typed address may hold them, and one inside a
  // printed line would throw the printer's columns off.
  for (const word of text.split(/\s/)) {
    const joined = `${current} ${word}`.trim();
    if (joined.length > width) {
      if (current) out.push(current);
      current = word.slice(0, width);
    } else {
      current = joined;
    }
  }
  if (current) out.push(current);
  return out.length ? out : [''];
}

const setting = (settings: Settings, key: string) => settings[key] ?? '';

export function headerLines(settings: Settings, width: number): PrintLine[] {
  const lines = [printLine(setting(settings, 'restaurant_name').trim() || 'Lumvaro', { center: true, bold: true, large: true })];
  for (const piece of wrapText(setting(settings, 'address'), width)) {
    if (piece) lines.push(printLine(piece, { center: true }));
  }
  const phone = setting(settings, 'phone').trim();
  if (phone) lines.push(printLine(`Ph: ${phone}`, { center: true }));
  const gstin = setting(settings, 'gstin').trim();
  if (gstin && switchOn(settings, 'gst_enabled')) lines.push(printLine(`GSTIN: ${gstin}`, { center: true }));
  const fssai = setting(settings, 'fssai').trim();
  if (fssai) lines.push(printLine(`FSSAI: ${fssai}`, { center: true }));
  return lines;
}

/** "upi://pay?pa=…" for any UPI app, or null without a UPI id. */
export function upiPayLink(settings: Settings, amountPaise: number, note: string): string | null {
  const vpa = setting(settings, 'upi_id').trim();
  if (!vpa) return null;
  const payee = setting(settings, 'upi_name').trim() || setting(settings, 'restaurant_name').trim() || 'Restaurant';
  const whole = Math.trunc(Math.abs(amountPaise) / 100);
  const fraction = String(Math.abs(amountPaise) % 100).padStart(2, '0');
  // Form encoding keeps every value inside its own key: a payee named
  // "X&am=1" stays a name and cannot change the amount.
  const query = new URLSearchParams();
  query.append('pa', vpa);
  query.append('pn', payee);
  query.append('am', `${amountPaise < 0 ? '-' : ''}${whole}.${fraction}`);
  query.append('cu', 'INR');
  query.append('tn', note);
  return `upi://pay?${query.toString()}`;
}

function billTitle(order: Order): string {
  if (order.orderType !== 'dine_in') return orderTypeLabel(order.orderType);
  return `Table: ${order.tableName ?? ''}${order.areaName ? ` (${order.areaName})` : ''}`;
}

/**
 * A right-aligned number column. A number as wide as its column keeps one
 * blank before it: "1" and "10,000.00" must never print as "110,000.00".
 */
function numberColumn(text: string, width: number): string {
  return text.length >= width ? ` ${text}` : text.padStart(width);
}

export function billLines(order: Order, settings: Settings): PrintLine[] {
  const width = paperChars(settings.paper_width);
  const itemWidth = width - 22;
  const money = paperMoney;
  const lines: PrintLine[] = [...headerLines(settings, width)];
  const push = (line: PrintLine) => lines.push(line);
  const pair = (left: string, right: string, flags?: LineFlags) => lines.push(...columnPair(left, right, width, flags));

  push(printLine(switchOn(settings, 'gst_enabled') ? 'TAX INVOICE' : 'CASH MEMO', { center: true, bold: true }));
  if (order.printCount > 1) push(printLine('** DUPLICATE **', { center: true, bold: true }));
  push(separator(width));
  // A bill is dated with its year. On 58 mm paper the date then no longer fits
  // beside the bill number and gets a line of its own rather than running over.
  pair(`Bill: ${order.billNo || '-'}`, paperDateTime(order.billedAt || order.createdAt, true), { bold: true });
  pair(billTitle(order), order.pax ? `Pax: ${order.pax}` : '');
  if (order.waiterName && switchOn(settings, 'captain_enabled')) push(printLine(`Captain: ${order.waiterName}`));
  const customer = [order.customerName?.trim(), order.customerPhone?.trim()].filter(Boolean).join(' ');
  if (customer) push(printLine(`Customer: ${customer}`));
  if (order.customerAddress?.trim()) {
    for (const piece of wrapText(order.customerAddress, width)) if (piece) push(printLine(piece));
  }

  push(separator(width));
  push(printLine('Item'.padEnd(itemWidth) + 'Qty'.padStart(4) + 'Rate'.padStart(8) + 'Amount'.padStart(10), { bold: true }));
  push(separator(width));
  for (const item of order.items) {
    if (!(item.qty > 0)) continue;
    const unit = unitPrice(item);
    const [first, ...rest] = wrapText(lineLabel(item), itemWidth - 1);
    push(
      printLine(
        first.padEnd(itemWidth) +
          numberColumn(String(item.qty), 4) +
          numberColumn(money(unit), 8) +
          numberColumn(money(roundHalfAway(unit * item.qty)), 10),
      ),
    );
    for (const piece of rest) push(printLine(piece));
    for (const addon of item.addons) push(printLine(`  + ${addon.name} ${money(addon.price)}`.slice(0, width)));
  }
  push(separator(width));

  const totalQty = order.items.reduce((sum, item) => sum + item.qty, 0);
  pair(`Total Qty: ${totalQty}`, `Sub Total  ${money(order.subtotal)}`);
  if (order.isNc) {
    pair('Complimentary (NC)', `-${money(order.subtotal)}`);
    if (order.ncReason?.trim()) push(printLine(`Reason: ${order.ncReason}`));
  } else {
    if (order.discountAmount) {
      pair(`Discount${order.couponCode ? ` (${order.couponCode})` : ''}`, `-${money(order.discountAmount)}`);
    }
    if (order.serviceCharge) pair('Service Charge', money(order.serviceCharge));
    if (order.taxAmount) {
      // A tax invoice names the rate of each tax: one pair per GST rate, each
      // half the rate. The odd paisa of a rate goes to SGST, so the halves add
      // up to the rate's tax and the rates to the bill's.
      const shares = taxByRate(order);
      const halves = (tax: number, rate: string) => {
        const cgst = Math.floor(tax / 2);
        pair(`CGST${rate}`, money(cgst));
        pair(`SGST${rate}`, money(tax - cgst));
      };
      if (shares.length) for (const share of shares) halves(share.tax, ` @${halfRate(share.rate)}%`);
      else halves(order.taxAmount, '');
    }
    if (order.packingCharge) pair('Packing Charge', money(order.packingCharge));
    if (order.deliveryCharge) pair('Delivery Charge', money(order.deliveryCharge));
    if (order.roundOff) pair('Round Off', money(order.roundOff));
  }
  push(separator(width, '='));
  pair('GRAND TOTAL', `Rs ${money(order.total)}`, { bold: true });
  if (order.tip) pair('Tip', money(order.tip));
  push(separator(width, '='));

  if (order.status === 'paid') {
    if (order.isCredit) push(printLine('CREDIT - to be paid later', { bold: true }));
    else if (order.payments.length) {
      push(printLine(`Paid: ${order.payments.map((p) => `${payModeLabel(p.mode)} ${money(p.amount)}`).join(', ')}`));
    }
  }

  const upiChoice = settings.print_upi_qr ?? '1';
  if (!order.isNc && (upiChoice === 'all' || (upiChoice === '1' && order.status !== 'paid'))) {
    const link = upiPayLink(settings, order.total + order.tip, `Bill ${order.billNo || order.id}`);
    if (link) {
      push(printLine('Scan to pay with any UPI app', { center: true }));
      push(qrLine(link));
    }
  }

  if (order.loyaltyEarned || (order.status === 'paid' && order.loyaltyBalance !== null && order.loyaltyBalance !== undefined)) {
    pair(
      order.loyaltyEarned ? `Points earned: ${order.loyaltyEarned}` : 'Loyalty points',
      `Balance: ${order.loyaltyBalance ?? 0}`,
      { bold: true },
    );
  }

  if (order.kotNos) for (const piece of wrapText(`KOT Nos: ${order.kotNos}`, width)) push(printLine(piece));
  const footer = setting(settings, 'bill_footer');
  if (footer.trim()) push(printLine(footer, { center: true }));
  const review = setting(settings, 'review_url').trim();
  if (settings.print_review_qr === '1' && review) {
    push(printLine('Loved the food? Rate us on Google', { center: true, bold: true }));
    push(qrLine(review));
  }
  push(separator(width));
  push(printLine(`Billing by Lumvaro - ${kVendorSite}`, { center: true, bold: true }));
  return lines;
}

/**
 * What a kitchen ticket says under its number of when it is printed: `reprint`, a copy of what it already put on
 * the kitchen's paper, which a cook sets aside as a duplicate; `late`, its first paper, printed after it was sent
 * (from the alerts, or the Orders screen for a ticket never printed), which the kitchen is to make; `part`, printed
 * after a printer took part of it, or took it and dropped the connection, so that part of it may already be on the
 * kitchen's paper: the cook makes what it has that the earlier paper does not.
 */
export type KotMark = 'reprint' | 'late' | 'part';

const kKotMarks: Record<KotMark, string> = {
  reprint: '** REPRINT **',
  late: '** PRINTED LATE **',
  // 27 characters: it fits the narrowest paper, 32.
  part: '** PART MAY HAVE PRINTED **',
};

/**
 * What a ticket says under its number (and its mark) when a CANCEL line on it stops dishes of a print that may not
 * have reached the kitchen (a printer took part of it, or took it and dropped the connection, or a window never said):
 * those dishes may never have printed, and a cook stops only what he has of them. 31 characters: it fits the
 * narrowest paper.
 */
const kMayStopUnprinted = '** MAY STOP UNPRINTED DISHES **';

/**
 * One kitchen ticket; `station` names the kitchen station it goes to, `mark` how late it is printed, and
 * `mayStopUnprinted` says that a CANCEL line on it may stop dishes that never printed.
 */
export function kotLines(kot: Kot, width: number, station?: string, mark?: KotMark, mayStopUnprinted = false): PrintLine[] {
  const lines: PrintLine[] = [
    printLine(`KOT #${kot.kotNo}`, { center: true, bold: true, large: true }),
    ...(mark ? [printLine(kKotMarks[mark], { center: true, bold: true })] : []),
    ...(mayStopUnprinted ? [printLine(kMayStopUnprinted, { center: true, bold: true })] : []),
    printLine(kot.orderType === 'dine_in' ? `Table ${kot.tableName ?? ''}` : orderTypeLabel(kot.orderType), {
      center: true,
      bold: true,
    }),
  ];
  let when = paperDateTime(kot.createdAt);
  if (kot.waiterName) when += ` · ${kot.waiterName}`;
  if (station) when += ` · ${station}`;
  lines.push(printLine(when, { center: true }), separator(width), printLine('Qty  Item', { bold: true }), separator(width));
  for (const item of kot.items) {
    // A negative quantity takes back what the kitchen was already told to make.
    const name = item.qty < 0 ? `CANCEL ${item.name}` : item.name;
    lines.push(printLine(`${String(item.qty).padStart(3)}  ${name}`, { bold: true }));
    if (item.note?.trim()) {
      for (const piece of wrapText(item.note, width - 7)) lines.push(printLine(`     > ${piece}`));
    }
  }
  lines.push(separator(width));
  return lines;
}

export function salesReportLines(report: SalesReport, from: string, to: string, settings: Settings): PrintLine[] {
  const width = paperChars(settings.paper_width);
  const money = paperMoney;
  const lines: PrintLine[] = [...headerLines(settings, width), separator(width)];
  const pair = (left: string, right: string, flags?: LineFlags) => lines.push(...columnPair(left, right, width, flags));
  lines.push(printLine('SALES REPORT', { center: true, bold: true }));
  lines.push(printLine(from === to ? from : `${from} to ${to}`, { center: true }), separator(width));
  pair('Bills', String(report.orders));
  pair('Gross Sale', money(report.subtotal));
  pair('Discount', money(report.discount));
  pair('Service Charge', money(report.serviceCharge));
  pair('Tax', money(report.tax));
  pair('Packing / Delivery', money(report.charges));
  pair('Round Off', money(report.roundOff));
  pair('NET SALE', money(report.total), { bold: true });
  pair('Tips', money(report.tips));
  pair('Complimentary (NC)', `${report.ncOrders} / ${money(report.ncAmount)}`);
  pair('Cancelled', `${report.cancelledOrders} / ${money(report.cancelledAmount)}`);
  pair('Credit given', money(report.creditGiven));
  lines.push(separator(width), printLine('Payment Modes', { bold: true }));
  for (const row of report.byPayment) pair(payModeLabel(row.name), money(row.amount));
  lines.push(separator(width), printLine('Order Types', { bold: true }));
  for (const row of report.byType) pair(`${orderTypeLabel(row.name)} (${row.count})`, money(row.amount));
  lines.push(separator(width), printLine('Categories', { bold: true }));
  for (const row of report.byCategory) pair(`${row.name} (${row.count})`, money(row.amount));
  lines.push(separator(width));
  return lines;
}

/**
 * The day a close slip tells of: its date and sales, and the figures the
 * close was counted against. A close stored without its figures prints
 * without the lines they give.
 */
export type ClosedDay = Pick<DaySummary, 'date' | 'totalSales'> & Partial<DayFigures>;

export function dayCloseLines(
  day: ClosedDay,
  opening: number,
  expected: number,
  counted: number,
  userName: string,
  settings: Settings,
): PrintLine[] {
  const width = paperChars(settings.paper_width);
  const money = paperMoney;
  const lines: PrintLine[] = [...headerLines(settings, width), separator(width)];
  const pair = (left: string, right: string, flags?: LineFlags) => lines.push(...columnPair(left, right, width, flags));
  const figure = (left: string, value: number | undefined) => {
    if (value !== undefined) pair(left, money(value));
  };
  lines.push(printLine('DAY CLOSE', { center: true, bold: true }));
  lines.push(printLine(`${day.date} · ${userName}`, { center: true }), separator(width));
  if (day.bills !== undefined) pair('Bills settled', String(day.bills));
  pair('Total sales', money(day.totalSales), { bold: true });
  for (const row of day.byMode ?? []) pair(`  ${payModeLabel(row.mode)} (${row.bills})`, money(row.amount));
  lines.push(separator(width));
  pair('Opening cash', money(opening));
  figure('+ Cash sales', day.cashSales);
  figure('+ Dues received (cash)', day.cashDueReceived);
  if (day.cashIn) pair('+ Pay in', money(day.cashIn));
  figure('- Cash expenses', day.cashExpenses);
  if (day.cashOut) pair('- Pay out', money(day.cashOut));
  pair('Expected in drawer', money(expected), { bold: true });
  pair('Counted', money(counted), { bold: true });
  const difference = counted - expected;
  pair(difference >= 0 ? 'Excess' : 'Short', money(Math.abs(difference)), { bold: true });
  lines.push(separator(width));
  return lines;
}

const cleanName = (text: string) => text.replace(/[^A-Za-z0-9]+/g, '-').replace(/^-+|-+$/g, '');

/** "Hotel-Sai-Sons-Bill-LM26-27-00001.png": safe in any folder and readable in a chat. */
export function billImageName(order: Order, settings: Settings): string {
  const restaurant = cleanName(setting(settings, 'restaurant_name') || 'Lumvaro') || 'Lumvaro';
  const bill = cleanName(order.billNo || '') || String(order.id);
  return `${restaurant}-Bill-${bill}.png`;
}
