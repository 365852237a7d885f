// When an offer applies: the one reading of an offer's conditions, used by the
// counter that applies it and by the dialog that refuses an offer that never could.
// All checks use the counter PC's local date and time.
import { localDate } from './dates';
import { isOn } from './orders';
import type { Coupon } from './records';

const pad = (n: number) => String(n).padStart(2, '0');

/** Monday 1 … Sunday 7. */
function weekday(now: Date): number {
  return ((now.getDay() + 6) % 7) + 1;
}

const text = (value: string | null | undefined) => (value ?? '').trim();

/**
 * The entries of an offer's stored days, each trimmed: "1,3,7" as the offer
 * dialog writes them, or a list such as [1,3,7] that the program keeps as its
 * JSON text when one is sent.
 */
export function offerDays(days: string): string[] {
  const stored = days.trim();
  if (stored.startsWith('[')) {
    try {
      const list: unknown = JSON.parse(stored);
      if (Array.isArray(list)) return list.map((day) => String(day).trim());
    } catch {
      // Not a list after all: read as the dialog writes days.
    }
  }
  return stored.split(',').map((day) => day.trim());
}

export function couponValid(coupon: Coupon, subtotal: number, now: Date): boolean {
  if (!isOn(coupon.active)) return false;
  if (subtotal < (Number(coupon.minBill) || 0)) return false;

  const today = localDate(now);
  const from = text(coupon.validFrom);
  const to = text(coupon.validTo);
  if (from && today < from) return false;
  if (to && today > to) return false;

  const start = text(coupon.startTime);
  const end = text(coupon.endTime);
  if (start && end) {
    // Both ends count. A window lies within one day: the offer dialog stores
    // hours past midnight as two offers.
    const time = `${pad(now.getHours())}:${pad(now.getMinutes())}`;
    if (time < start || time > end) return false;
  }

  // No days, or an empty list, is every day.
  const days = text(coupon.days);
  const listed = days ? offerDays(days) : [];
  if (listed.length > 0 && !listed.includes(String(weekday(now)))) return false;
  return true;
}
