// What the page says about orders: the labels of types and payment modes, and
// the sums of a line. The records themselves are in records.ts.

import type { Values } from './i18n/translate';
import { formatMoney } from './money';
import type { Addon, Order, OrderStatus, OrderType, Payment } from './records';

export const orderTypes = ['dine_in', 'takeaway', 'delivery'] as const satisfies readonly OrderType[];

/**
 * Why an order was cancelled or billed free (NC), in characters as the
 * program counts them (`charCount`): what the program stores, so that a
 * reason it would refuse is told while typing, before anyone approves it.
 */
export const kMaxReasonChars = 500;

/** An order that takes no more changes: settled, cancelled or merged (a new order, not yet saved, is open). */
export function orderClosed(order: Pick<Order, 'status'> | null): boolean {
  return order != null && order.status !== 'running' && order.status !== 'printed';
}

/** A flag of a record: the program writes booleans, tables of the back office 0 and 1. */
export function isOn(value: number | boolean | string | null | undefined): boolean {
  return Number(value ?? 0) === 1;
}

/** English labels: translated on screen, printed as they stand. */
export const orderTypeLabels: Readonly<Record<OrderType, string>> = {
  dine_in: 'Dine In',
  takeaway: 'Pick Up',
  delivery: 'Delivery',
};

/** English labels: translated on screen. */
export const orderStatusLabels: Readonly<Record<OrderStatus, string>> = {
  running: 'Running',
  printed: 'Printed',
  paid: 'Paid',
  cancelled: 'Cancelled',
  merged: 'Merged',
};

export const payModeLabels: Readonly<Record<string, string>> = {
  cash: 'Cash',
  card: 'Card',
  upi: 'UPI',
  other: 'Other',
  part: 'Part',
  loyalty: 'Points',
};

/** The label of an order type; an unknown type stands as stored. */
export function orderTypeLabel(type: string): string {
  return (orderTypeLabels as Record<string, string>)[type] ?? type;
}

/** "Table 5", or "Pick Up #12", in the words of `t`. */
export function orderLabel(order: Pick<Order, 'id' | 'orderType' | 'tableName'>, t: (text: string, values?: Values) => string): string {
  return order.tableName ? t('Table {name}', { name: order.tableName }) : `${t(orderTypeLabel(order.orderType))} #${order.id}`;
}

export function payModeLabel(mode: string): string {
  return payModeLabels[mode] ?? mode;
}

/**
 * How a settled bill was settled: "nc", "credit", or the mode its payments
 * were stored under ("cash", "card", "upi", "other", "loyalty", or "part" for
 * more than one payment); null for a bill never settled.
 */
export function settledAs(order: { isNc: number | boolean; isCredit: number | boolean; paymentMode?: string | null }): string | null {
  if (isOn(order.isNc)) return 'nc';
  if (isOn(order.isCredit)) return 'credit';
  return order.paymentMode || null;
}

/** The payments of a bill, each its mode and amount, in the words of `t`: "Cash ₹300.00, UPI ₹200.00". */
export function paymentsText(payments: readonly Payment[], t: (text: string) => string): string {
  return payments.map((p) => `${t(payModeLabel(p.mode))} ${formatMoney(p.amount)}`).join(', ');
}

interface Named {
  name: string;
  variantName?: string | null;
}

/** "Name (Variant)", or the name alone. */
export function lineLabel(line: Named): string {
  return line.variantName ? `${line.name} (${line.variantName})` : line.name;
}

/** "+Cheese, +Olives". */
export function addonText(addons: readonly Addon[]): string {
  return addons.map((addon) => `+${addon.name}`).join(', ');
}

/** Price plus the add-ons of one unit. */
export function unitPrice(line: { price: number; addons: readonly Addon[] }): number {
  return line.addons.reduce((sum, addon) => sum + addon.price, line.price);
}
