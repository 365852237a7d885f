// Coupons and happy-hour offers: which are valid at a given moment, and the
// discount they give. All checks use the counter PC's local date and time.
import { toPaise } from '../../shared/money';
import { isOn } from '../../shared/orders';
import { couponValid } from '../../shared/offers';
import type { Coupon, Discount } from './types';

/** A happy-hour offer applies itself; the others are typed or picked by the cashier. */
export function isAutoOffer(coupon: Coupon): boolean {
  return isOn(coupon.autoApply);
}

/** The coupon's value as a number; an unreadable value gives nothing. */
export function couponValue(coupon: Coupon): number {
  const value = Number(coupon.value);
  return Number.isFinite(value) ? value : 0;
}

export function couponKind(coupon: Coupon): Discount['type'] {
  return coupon.kind === 'percent' ? 'percent' : 'flat';
}

/** The first automatic offer valid now, in the list's order (newest first). */
export function currentOffer(coupons: readonly Coupon[], subtotal: number, now: Date): Coupon | null {
  return coupons.find((coupon) => isAutoOffer(coupon) && couponValid(coupon, subtotal, now)) ?? null;
}

const noDiscount: Discount = { type: 'percent', value: 0, code: '' };

/**
 * The discount after the current offer changed (or the subtotal went from or
 * to zero), or null when it stays as it is. A discount the cashier chose
 * (manual, or a typed coupon) is never touched.
 */
export function autoDiscount(discount: Discount, offer: Coupon | null, coupons: readonly Coupon[]): Discount | null {
  const fromOffer = discount.code !== '' && coupons.some((coupon) => isAutoOffer(coupon) && coupon.code === discount.code);
  if (offer) {
    const empty = discount.value === 0 && discount.code === '';
    // An offer whose hours ended hands over to the one now running instead of staying on the bill.
    const stale = fromOffer && discount.code !== offer.code;
    if (!empty && !stale) return null;
    return { type: couponKind(offer), value: couponValue(offer), code: offer.code };
  }
  return fromOffer ? { ...noDiscount } : null;
}

/**
 * The smallest bill (paise) an offer with this code asks, or null when no
 * offer has it. Two offers may share a code (a happy hour past midnight is
 * kept as two): the lower minimum counts, as the program counts it.
 */
export function couponMinimum(coupons: readonly Coupon[], code: string): number | null {
  const minimums = coupons.filter((coupon) => coupon.code === code).map((coupon) => Number(coupon.minBill) || 0);
  return minimums.length > 0 ? Math.min(...minimums) : null;
}

/** A coupon taken off the bill, and the smallest bill it asks when that is known (paise). */
export interface DroppedCoupon {
  code: string;
  minBill: number | null;
}

/**
 * The coupon on the bill that its subtotal (paise, before any discount: what
 * the refusal of a code measures) no longer reaches, or null. The program
 * takes the same coupon off when the bill is saved, printed or settled; a
 * manual discount, or a code no offer has, stays.
 */
export function unmetCoupon(discount: Discount, coupons: readonly Coupon[], subtotal: number): DroppedCoupon | null {
  if (discount.code === '') return null;
  const minBill = couponMinimum(coupons, discount.code);
  return minBill !== null && subtotal < minBill ? { code: discount.code, minBill } : null;
}

export type CodeAnswer =
  | { ok: Discount }
  /** `amount` (paise) fills "{amount}" in the message. */
  | { error: string; amount?: number };

/** A coupon code typed or picked by the cashier; happy-hour labels are not codes. */
export function applyCode(coupons: readonly Coupon[], typed: string, subtotal: number, now: Date): CodeAnswer {
  const code = typed.trim().toUpperCase();
  const matches = code
    ? coupons.filter((coupon) => !isAutoOffer(coupon) && coupon.code.trim().toUpperCase() === code)
    : [];
  if (matches.length === 0) return { error: 'Code not found.' };
  const valid = matches.find((coupon) => couponValid(coupon, subtotal, now));
  if (valid) return { ok: { type: couponKind(valid), value: couponValue(valid), code: valid.code } };
  const minBill = Number(matches[0].minBill) || 0;
  if (minBill > subtotal) return { error: 'Needs a bill of {amount}+', amount: minBill };
  return { error: 'This offer is not valid now.' };
}


/** A typed manual discount that may go on the bill, or why it may not; `amount` (paise) fills "{amount}". */
export type ManualCheck = { value: number } | { problem: string; amount?: number };

/** The discount typed in the dialog (empty is none) against the bill's subtotal in paise. */
export function checkManualDiscount(type: Discount['type'], text: string, subtotal: number): ManualCheck {
  const value = text.trim() === '' ? 0 : Number(text);
  if (!Number.isFinite(value)) return { problem: 'Type the discount as a number.' };
  if (value < 0) return { problem: 'A discount cannot be below 0.' };
  if (type === 'percent' && value > 100) return { problem: 'A discount cannot be more than 100%.' };
  if (type === 'flat' && toPaise(value) > subtotal) return { problem: 'A discount cannot be more than the bill ({amount}).', amount: subtotal };
  return { value };
}
