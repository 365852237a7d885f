import type { Item, Kot, Order, OrderLine, OrderSummary, TableStatus } from './records';
// Plain records for tests: every field filled with a neutral value, so a test
// states only the fields its case is about.

export function makeOrderLine(over: Partial<OrderLine> = {}): OrderLine {
  return {
    id: 1,
    itemId: 1,
    name: 'Paneer Tikka',
    variantId: null,
    variantName: '',
    price: 10000,
    addons: [],
    taxRate: 5,
    qty: 1,
    kotQty: 1,
    note: '',
    ...over,
  };
}

/** A running dine-in order of table "5" with nothing on it yet. */
export function makeOrder(over: Partial<Order> = {}): Order {
  return {
    id: 12,
    orderType: 'dine_in',
    tableId: 3,
    tableName: '5',
    areaName: null,
    status: 'running',
    customerName: '',
    customerPhone: '',
    customerAddress: '',
    pax: 0,
    note: '',
    discountType: 'percent',
    discountValue: 0,
    couponCode: '',
    subtotal: 0,
    discountAmount: 0,
    serviceCharge: 0,
    taxAmount: 0,
    packingCharge: 0,
    deliveryCharge: 0,
    roundOff: 0,
    total: 0,
    tip: 0,
    isNc: false,
    ncReason: '',
    isCredit: false,
    waiterId: null,
    waiterName: null,
    billNo: null,
    printCount: 0,
    cancelReason: '',
    createdAt: '2025-01-10 19:00:00',
    billedAt: null,
    kotNos: '1',
    loyaltyEarned: 0,
    loyaltyBalance: null,
    items: [],
    payments: [],
    revision: 0,
    couponOnPaper: false,
    ...over,
  };
}

export function makeItem(id: number, name: string, shortCode: string, over: Partial<Item> = {}): Item {
  return {
    id,
    categoryId: 1,
    name,
    shortCode,
    price: 10000,
    taxRate: 5,
    isVeg: true,
    available: true,
    sort: id,
    hsn: '',
    variants: [],
    addonGroupIds: [],
    isSpecial: false,
    ...over,
  };
}

/** KOT #7 of order 42 for table "T4", taken by Ravi, with no items. */
export function makeKot(over: Partial<Kot> = {}): Kot {
  return {
    id: 9,
    kotNo: 7,
    orderId: 42,
    orderType: 'dine_in',
    tableName: 'T4',
    waiterName: 'Ravi',
    status: 'new',
    createdAt: '2025-03-05 19:31:00',
    items: [],
    cancelsOrder: false,
    takenBackFrom: [],
    notice: false,
    ...over,
  };
}

/** A free table of four in area 1, named by its id. */
export function makeTable(id: number, over: Partial<TableStatus> = {}): TableStatus {
  return {
    id,
    areaId: 1,
    name: String(id),
    seats: 4,
    orderId: null,
    status: null,
    total: 0,
    startedAt: null,
    pendingKot: false,
    orderCount: 0,
    reservation: null,
    waiterName: null,
    ...over,
  };
}

export function makeOrderSummary(over: Partial<OrderSummary> = {}): OrderSummary {
  return {
    id: 1,
    orderType: 'dine_in',
    tableId: null,
    tableName: null,
    status: 'paid',
    customerName: '',
    customerPhone: '',
    total: 0,
    billNo: null,
    paymentMode: null,
    createdAt: '2025-01-10 19:00:00',
    itemCount: 1,
    waiterName: null,
    isNc: 0,
    isCredit: 0,
    ...over,
  };
}
