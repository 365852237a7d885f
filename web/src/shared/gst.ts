// GST on paper: a bill's tax told apart by rate, and the check character of
// a GSTIN. A tax invoice must name the rate of each tax it charges, and a
// mistyped GSTIN would otherwise go out on every bill.
import { roundHalfAway } from './money';
import { unitPrice } from './orders';
import type { Order } from './records';

/** The tax of one GST rate on a bill, in paise. */
export interface RateTax {
  /** The full GST percent: CGST and SGST each charge half of it. */
  rate: number;
  tax: number;
}

type TaxedOrder = Pick<Order, 'subtotal' | 'discountAmount' | 'serviceCharge' | 'taxAmount' | 'items'>;

/**
 * The bill's tax split by GST rate, lowest rate first, leaving out rates that
 * come to nothing. Each rate's share is worked out from the stored figures in
 * the program's own order of operations (the service charge bears 5 %) and
 * rounded half away from zero like the bill's tax; the few paise by which those
 * roundings miss the stored tax go to the rates their rounding cut most, so the
 * shares always add up to the bill's tax. Empty when the bill charges no tax
 * or no line carries a rate.
 */
export function taxByRate(order: TaxedOrder): RateTax[] {
  // No tax charged (GST off, or all of it discounted): nothing to tell apart.
  if (order.taxAmount === 0) return [];
  const net = order.subtotal - order.discountAmount;
  const ratio = order.subtotal === 0 ? 0 : net / order.subtotal;
  const raw = new Map<number, number>();
  const add = (rate: number, tax: number) => raw.set(rate, (raw.get(rate) ?? 0) + tax);
  for (const item of order.items) {
    if (item.qty > 0 && item.taxRate !== 0) add(item.taxRate, (unitPrice(item) * item.qty * ratio * item.taxRate) / 100);
  }
  if (order.serviceCharge !== 0) add(5, (order.serviceCharge * 5) / 100);

  const shares = [...raw]
    .filter(([, tax]) => tax !== 0)
    .sort(([a], [b]) => a - b)
    .map(([rate, tax]) => ({ rate, raw: tax, tax: roundHalfAway(tax) + 0 }));
  if (shares.length === 0) return [];
  const missing = order.taxAmount - shares.reduce((sum, share) => sum + share.tax, 0);
  const step = Math.sign(missing);
  // Paise short go to the shares rounded down the most, paise over come off
  // those rounded up the most; the sort is stable, so ties go to the lower rate.
  const byCut = [...shares].sort((a, b) => step * (b.raw - b.tax - (a.raw - a.tax)));
  for (let i = 0; i < Math.abs(missing); i++) byCut[i % byCut.length].tax += step;
  return shares.filter((share) => share.tax !== 0).map(({ rate, tax }) => ({ rate, tax }));
}

/** Half a GST rate as it prints after "CGST @": 2.5, 6, 9, 14. */
export function halfRate(rate: number): string {
  return String(rate / 2);
}

const kGstinCharacters = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ';

/**
 * The check character of a GSTIN from its first 14 characters (digits and
 * capital letters), by the GSTN's published rule: each character's value
 * (0-9, then A-Z as 10-35) times 1 and 2 in turn from the left, every product
 * taken as its quotient plus its remainder by 36, summed; the check is what
 * brings the sum to a multiple of 36.
 */
export function gstinCheckCharacter(first14: string): string {
  let sum = 0;
  for (let i = 0; i < 14; i++) {
    const product = kGstinCharacters.indexOf(first14[i]) * (i % 2 === 0 ? 1 : 2);
    sum += Math.floor(product / 36) + (product % 36);
  }
  return kGstinCharacters[(36 - (sum % 36)) % 36];
}

/** What is wrong with a typed GSTIN, as an English text and its values; null when it is empty or right. */
export function gstinProblem(text: string): { text: string; values?: Record<string, string> } | null {
  const gstin = text.trim().toUpperCase();
  if (gstin === '') return null;
  if (!/^[0-9A-Z]{15}$/.test(gstin)) return { text: 'A GSTIN is 15 letters and digits.' };
  const expected = gstinCheckCharacter(gstin);
  if (gstin[14] !== expected) {
    return { text: 'The last character should be {char}; check the GSTIN for a typo.', values: { char: expected } };
  }
  return null;
}
