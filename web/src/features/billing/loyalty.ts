// Paying part of a bill with the customer's loyalty points. The program
// checks the redemption again when it settles, reading the same settings the
// same way, so the screen never offers what it would refuse.
import { parseDecimal, roundHalfAway } from '../../shared/money';
import { switchOn } from '../../shared/switches';
import type { Payment, Settings } from '../../shared/records';

export interface LoyaltyValues {
  on: boolean;
  /** Paise one point is worth, at least 1. */
  pointValue: number;
  /** The smallest balance that may be redeemed. */
  minRedeem: number;
}

export function loyaltyValues(settings: Settings): LoyaltyValues {
  const rupees = parseDecimal(settings.loyalty_point_value);
  const minimum = (settings.loyalty_min_redeem ?? '').trim();
  return {
    on: switchOn(settings, 'loyalty_enabled'),
    // An empty or unreadable value is one rupee a point.
    pointValue: rupees === null ? 100 : Math.max(1, roundHalfAway(rupees * 100)),
    // Whole points only, as the program reads it; anything else is no minimum.
    minRedeem: /^[+-]?\d+$/.test(minimum) ? Number(minimum) : 0,
  };
}

export interface Redemption {
  /** The Redeem button may be offered. */
  possible: boolean;
  /** Points used (0 when not redeeming). */
  points: number;
  /** Their worth in paise. */
  amount: number;
  /** Total plus tip, less the points' amount. */
  toPay: number;
}

/** `held` is the customer's balance, null without a customer; `total` is the bill without the tip. */
export function redemption(
  held: number | null,
  redeemOn: boolean,
  total: number,
  tip: number,
  values: LoyaltyValues,
): Redemption {
  const due = total + tip;
  const possible = values.on && held !== null && held > 0 && held >= values.minRedeem;
  if (!possible || !redeemOn) return { possible, points: 0, amount: 0, toPay: due };
  const points = Math.max(0, Math.min(held, Math.floor(due / values.pointValue)));
  const amount = points * values.pointValue;
  return { possible, points, amount, toPay: due - amount };
}

/** The payments to send: the points first, then every other payment that is not zero. */
export function withPoints(payments: readonly Payment[], used: Pick<Redemption, 'amount'>): Payment[] {
  if (used.amount <= 0) return [...payments];
  return [{ mode: 'loyalty', amount: used.amount }, ...payments.filter((payment) => payment.amount !== 0)];
}
