// The billing screen's own records, shared by its menu side, its cart and its dialogs.

import type { AddonChoice, Approval, OrderLine } from '../../shared/records';

export type { AddonChoice, Coupon } from '../../shared/records';

/**
 * One line of the cart: the screen's unsaved copy of an order line. Its
 * `price` carries the table area's markup (add-ons never do); `id` is absent
 * for a line not saved yet.
 */
export interface CartLine extends Omit<OrderLine, 'id'> {
  /** "db-{id}" for a stored line, "new-…" for one added on this screen. */
  key: string;
  id?: number;
}

export interface Discount {
  type: 'percent' | 'flat';
  /** A percentage, or whole rupees. */
  value: number;
  /** Coupon code, or empty. */
  code: string;
}

/** A manual discount the cashier applied, and its approval: saved with the cart, and audited by the program as saved. */
export interface ApprovedDiscount {
  discount: Discount;
  approval: Approval;
}

/** Paise. */
export interface Charges {
  packing: number;
  delivery: number;
  tip: number;
}

export interface CustomerFields {
  name: string;
  phone: string;
  address: string;
  pax: number;
  note: string;
  /** Staff id of the captain, or null. */
  captainId: number | null;
}

/** An add-on group with its available add-ons. */
export interface AddonGroup {
  id: number;
  name: string;
  minSelect: number;
  maxSelect: number;
  addons: AddonChoice[];
}

export type PayMode = 'cash' | 'card' | 'upi' | 'part' | 'credit' | 'nc';
