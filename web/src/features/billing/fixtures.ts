// The billing screen's records for tests, with neutral values in every field.
import { makeOrderLine } from '../../shared/fixtures';
import type { CartLine, Coupon } from './types';

/** A line added on the screen and not sent to the kitchen; it has an id only when `over` gives one. */
export function makeCartLine(key: string, over: Partial<CartLine> = {}): CartLine {
  const line: CartLine = { ...makeOrderLine({ kotQty: 0 }), key, ...over };
  if (over.id === undefined) delete line.id;
  return line;
}

/** An active 10 % code for any bill, any day, no auto-apply. */
export function makeCoupon(over: Partial<Coupon> = {}): Coupon {
  return {
    id: 1,
    code: 'WELCOME10',
    kind: 'percent',
    value: 10,
    minBill: 0,
    autoApply: 0,
    startTime: '',
    endTime: '',
    days: '',
    validFrom: '',
    validTo: '',
    active: 1,
    ...over,
  };
}
