// The small sums and texts of the Billing & offers tab.
import { formatMoney, toPaise } from '../../shared/money';
import type { Coupon } from '../../shared/records';

/** What a ₹1,000 bill earns: whole points, and their worth in paise. */
export function loyaltyExample(earnPer100: string, pointValue: string): { points: number; worth: number } {
  const points = Math.floor(10 * (Number(earnPer100) || 0));
  return { points, worth: points * toPaise(Number(pointValue) || 0) };
}

export interface OfferRow {
  type: string;
  discount: string;
  minBill: string;
  /** Parts joined by " · ", each translated on its own. */
  when: Array<{ text: string; values?: Record<string, string> }>;
  active: boolean;
}

export function offerRow(coupon: Coupon): OfferRow {
  const minBill = Number(coupon.minBill ?? 0);
  const when: OfferRow['when'] = [
    coupon.startTime || coupon.endTime ? { text: '{from}–{to}', values: { from: coupon.startTime, to: coupon.endTime } } : { text: 'All day' },
  ];
  if (coupon.days) when.push({ text: 'days {days}', values: { days: coupon.days } });
  if (coupon.validTo) when.push({ text: 'till {date}', values: { date: coupon.validTo } });
  return {
    type: Number(coupon.autoApply) ? 'Happy hour (auto)' : 'Coupon code',
    discount: coupon.kind === 'percent' ? `${coupon.value}%` : `₹${coupon.value}`,
    minBill: minBill > 0 ? formatMoney(minBill) : '—',
    when,
    active: !!Number(coupon.active),
  };
}
