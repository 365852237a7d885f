// The program's order, menu and kitchen records as the page reads them.

export const orderTypes = ['dine_in', 'takeaway', 'delivery'] as const;
export type OrderType = (typeof orderTypes)[number];
export type OrderStatus = 'running' | 'printed' | 'paid' | 'cancelled' | 'merged';

export interface Addon {
  name: string;
  /** Paise per unit. */
  price: number;
}

export interface OrderLine {
  id: number;
  itemId: number;
  name: string;
  variantId: number | null;
  variantName: string;
  price: number;
  addons: Addon[];
  taxRate: number;
  qty: number;
  kotQty: number;
  note: string;
}

export interface Payment {
  mode: string;
  amount: number;
}

export interface Order {
  id: number;
  orderType: OrderType;
  tableId: number | null;
  tableName: string | null;
  areaId?: number | null;
  areaName: string | null;
  status: OrderStatus;
  customerId?: number | null;
  customerName: string;
  customerPhone: string;
  customerAddress: string;
  pax: number;
  note: string;
  discountType: string;
  discountValue: number;
  couponCode: string;
  subtotal: number;
  discountAmount: number;
  serviceCharge: number;
  taxAmount: number;
  packingCharge: number;
  deliveryCharge: number;
  roundOff: number;
  total: number;
  tip: number;
  isNc: boolean;
  ncReason: string;
  isCredit: boolean;
  creditPaid?: number;
  waiterId: number | null;
  waiterName: string | null;
  userId?: number | null;
  billNo: string | null;
  paymentMode?: string | null;
  printCount: number;
  cancelReason: string;
  createdAt: string;
  billedAt: string | null;
  settledAt?: string | null;
  kotNos: string;
  loyaltyEarned: number;
  loyaltyBalance: number | null;
  items: OrderLine[];
  payments: Payment[];
  /** Raised by every change of what the order holds; a save names the one it was loaded at. */
  revision: number;
}

/** One line of `save_order`: a stored line keeps its id, a new one has none. */
export interface OrderInputLine extends Omit<OrderLine, 'id'> {
  id?: number;
}

/** What `save_order` takes: the order's own fields and all its lines; no id makes a new order. */
export interface OrderInput {
  id?: number;
  orderType: OrderType;
  tableId: number | null;
  customerName: string;
  customerPhone: string;
  customerAddress: string;
  pax: number;
  note: string;
  discountType: string;
  discountValue: number;
  couponCode: string;
  packingCharge: number;
  deliveryCharge: number;
  tip: number;
  waiterId: number | null;
  userId: number | null;
  items: OrderInputLine[];
  /** The revision the order was loaded at; absent for a new order. */
  revision?: number;
}

/** A stored line and how many of it go to the new bill. */
export interface SplitLine {
  lineId: number;
  qty: number;
}

export interface OrderSummary {
  id: number;
  orderType: OrderType;
  tableId: number | null;
  tableName: string | null;
  status: OrderStatus;
  customerName: string;
  customerPhone: string;
  total: number;
  billNo: string | null;
  paymentMode: string | null;
  createdAt: string;
  itemCount: number;
  waiterName: string | null;
  isNc: boolean | number;
  isCredit: boolean | number;
}

export interface KotItem {
  name: string;
  /** Negative for a reduction sent to the kitchen. */
  qty: number;
  note: string;
  printerId: number | null;
}

export type KotStatus = 'new' | 'preparing' | 'ready' | 'served';

export interface Kot {
  id: number;
  kotNo: number;
  orderId: number;
  orderType: OrderType;
  tableName: string | null;
  waiterName: string | null;
  status: KotStatus;
  createdAt: string;
  items: KotItem[];
}

export interface Area {
  id: number;
  name: string;
  sort: number;
  markupType: string;
  markupValue: number;
}

/** A stored record, or a new one without its id (the program treats any id, even 0, as a row to update). */
export type NewOr<T extends { id: number }> = Omit<T, 'id'> & { id?: number };

export interface DiningTable {
  id: number;
  areaId: number;
  name: string;
  seats: number;
  sort: number;
}

export interface TableStatus {
  id: number;
  areaId: number;
  name: string;
  seats: number;
  orderId: number | null;
  status: OrderStatus | null;
  total: number;
  startedAt: string | null;
  pendingKot: boolean;
  orderCount: number;
  reservation: string | null;
  waiterName: string | null;
}

export interface Category {
  id: number;
  name: string;
  sort: number;
  active: boolean | number;
  printerId: number | null;
}

export interface Variant {
  id: number;
  name: string;
  price: number;
  sort: number;
  available: boolean | number;
}

export interface Item {
  id: number;
  categoryId: number | null;
  name: string;
  shortCode: string;
  price: number;
  taxRate: number;
  isVeg: boolean | number;
  available: boolean | number;
  sort: number;
  hsn: string;
  variants: Variant[];
  addonGroupIds: number[];
  isSpecial: boolean;
}

/** An item as saved: new sizes go without an id, since the program updates any size named by one. */
export type NewItem = NewOr<Omit<Item, 'variants'>> & { variants: NewOr<Variant>[] };

/** A row of `crud_list("addons")`. */
export interface AddonChoice {
  id: number;
  groupId: number;
  name: string;
  /** Paise; never marked up. */
  price: number;
  sort: number;
  available: boolean | number;
}

/** A row of `crud_list("addon_groups")`. */
export interface AddonGroupRow {
  id: number;
  name: string;
  minSelect: number | string | null;
  maxSelect: number | string | null;
}

/** A row of `crud_list("coupons")`. */
export interface Coupon {
  id: number;
  code: string;
  kind: string;
  value: number | string;
  minBill?: number | null;
  autoApply: number | boolean;
  startTime: string;
  endTime: string;
  days: string;
  validFrom: string;
  validTo: string;
  active: number | boolean;
}

export interface Customer {
  id: number;
  phone: string;
  name: string;
  address: string;
  notes: string;
  createdAt: string;
  visits: number;
  spent: number;
  lastVisit: string | null;
  due: number;
  points: number;
}

/** `list_customers` asked for a limit: the first customers and how many more match. */
export interface CustomerPage {
  rows: Customer[];
  more: number;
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

export function payModeLabel(mode: string): string {
  return payModeLabels[mode] ?? mode;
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
