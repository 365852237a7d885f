// The program's order, menu and kitchen records as the page reads them.

export type OrderType = 'dine_in' | 'takeaway' | 'delivery';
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
