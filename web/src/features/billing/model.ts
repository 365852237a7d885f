// The billing screen's rules without React: prices, the bill preview, cart
// changes, what gets saved and what a refresh does. The bill must agree with
// the program's own calculation to the paisa, so every step below mirrors its
// order of operations and its rounding (halves away from zero).
import { parseDecimal, roundHalfAway, toPaise } from '../../shared/money';
import { isOn, lineLabel, orderClosed, settledAs, unitPrice } from '../../shared/orders';
import { switchOn } from '../../shared/switches';
import { payModes } from './keys';
import type { CartLine, Charges, CustomerFields, Discount, PayMode } from './types';
import type { Addon, Area, Item, Order, OrderType, Payment, Variant } from '../../shared/records';

/** The translation function of the page, as far as these rules need it. */
export type Translate = (text: string, values?: Readonly<Record<string, string | number>>) => string;

/** The largest quantity a cart line may hold. */
export const kMaxQty = 999;

// ---------------------------------------------------------------------------
// Prices and the bill

/** Rounds like the program; "+ 0" turns a negative zero into 0 so that amounts compare and print plainly. */
const round = (value: number) => roundHalfAway(value) + 0;

/** A menu price with the table area's markup; add-ons never carry it. */
export function areaPrice(price: number, area: Pick<Area, 'markupType' | 'markupValue'> | null | undefined): number {
  const value = Number(area?.markupValue ?? 0);
  if (!area || !Number.isFinite(value) || value === 0) return price;
  if (area.markupType === 'percent') return round(price * (1 + value / 100));
  return price + round(value * 100);
}

export interface BillLine {
  price: number;
  addons: readonly { price: number }[];
  qty: number;
  taxRate: number;
}

export interface BillInput {
  orderType: OrderType;
  lines: readonly BillLine[];
  /** Only "percent" is a percentage; any other type is whole rupees, as the program reads it. */
  discountType: string;
  discountValue: number;
  /** Paise; counted only for the order types that carry them. */
  packing: number;
  delivery: number;
  settings: Readonly<Record<string, string | undefined>>;
}

export interface BillPreview {
  subtotal: number;
  discountAmount: number;
  serviceCharge: number;
  /** The service-charge percent used (0 for orders that are not dine-in). */
  servicePercent: number;
  taxAmount: number;
  packingCharge: number;
  deliveryCharge: number;
  roundOff: number;
  total: number;
  /** Sum of the quantities. */
  itemCount: number;
}

const lineAmount = (line: BillLine) =>
  (line.price + line.addons.reduce((sum, addon) => sum + addon.price, 0)) * line.qty;

/** The sum of the lines still on the bill, before any discount, charge or tax. */
export function subtotalOf(lines: readonly BillLine[]): number {
  return lines.filter((line) => line.qty > 0).reduce((sum, line) => sum + lineAmount(line), 0);
}

/** The bill exactly as the program will work it out when the order is saved. */
export function previewBill(input: BillInput): BillPreview {
  const lines = input.lines.filter((line) => line.qty > 0);
  const amounts = lines.map(lineAmount);
  const subtotal = subtotalOf(lines);
  const itemCount = lines.reduce((sum, line) => sum + line.qty, 0);

  const value = Number(input.discountValue) || 0;
  const rawDiscount = input.discountType === 'percent' ? (value * subtotal) / 100 : value * 100;
  // A negative subtotal (negative prices) gets no discount rather than one that adds to it.
  const discountAmount = subtotal <= 0 ? 0 : Math.min(Math.max(round(rawDiscount), 0), subtotal);
  const net = subtotal - discountAmount;
  const ratio = subtotal === 0 ? 0 : net / subtotal;

  const servicePercent = input.orderType === 'dine_in' ? (parseDecimal(input.settings.service_charge_percent) ?? 0) : 0;
  const serviceCharge = round((servicePercent * net) / 100);

  let taxAmount = 0;
  if (switchOn(input.settings, 'gst_enabled')) {
    let lineTax = 0;
    lines.forEach((line, i) => {
      lineTax += (amounts[i] * ratio * line.taxRate) / 100;
    });
    // The service charge bears GST at a fixed 5 %, whatever the lines' rates.
    taxAmount = round((serviceCharge * 5) / 100 + lineTax);
  }

  const packingCharge = input.orderType === 'dine_in' ? 0 : input.packing;
  const deliveryCharge = input.orderType === 'delivery' ? input.delivery : 0;
  const gross = net + serviceCharge + taxAmount + packingCharge + deliveryCharge;
  const total = round(gross / 100) * 100;
  return {
    subtotal,
    discountAmount,
    serviceCharge,
    servicePercent,
    taxAmount,
    packingCharge,
    deliveryCharge,
    roundOff: total - gross + 0,
    total,
    itemCount,
  };
}

/** Packing and delivery charges a new order of this type starts with; the tip starts at 0. */
export function initialCharges(type: OrderType, settings: Readonly<Record<string, string | undefined>>): Charges {
  const rupees = (key: string) => toPaise(parseDecimal(settings[key]) ?? 0);
  return {
    packing: type === 'dine_in' ? 0 : rupees('packing_charge'),
    delivery: type === 'delivery' ? rupees('delivery_charge') : 0,
    tip: 0,
  };
}

// ---------------------------------------------------------------------------
// The cart

/** A key for a line added on this screen: unique even for two adds in the same millisecond. */
export function newLineKey(itemId: number, variantId: number | null, now = Date.now(), random = Math.random()): string {
  return `new-${now}-${itemId}-${variantId ?? 0}-${random}`;
}

function sameAddons(a: readonly Addon[], b: readonly Addon[]): boolean {
  return a.length === b.length && a.every((addon, i) => addon.name === b[i].name);
}

/**
 * Takes a chosen item into the cart: more of the matching line (same item,
 * same variant, no note, same add-ons in order), else a new line. Answers the
 * cart and the key of the line to select; an unavailable item or variant
 * leaves the cart as it is (key null).
 */
export function addToCart(
  cart: readonly CartLine[],
  item: Item,
  variant: Variant | null,
  addons: readonly Addon[],
  qty: number,
  priceOf: (paise: number) => number = (paise) => paise,
  key: string = newLineKey(item.id, variant?.id ?? null),
): { cart: CartLine[]; key: string | null } {
  if (!isOn(item.available) || (variant && !isOn(variant.available)) || qty <= 0) return { cart: [...cart], key: null };
  const variantId = variant?.id ?? null;
  const at = cart.findIndex(
    (line) => line.itemId === item.id && line.variantId === variantId && !line.note && sameAddons(line.addons, addons),
  );
  if (at >= 0) {
    const line = cart[at];
    const next = [...cart];
    next[at] = { ...line, qty: Math.min(line.qty + qty, kMaxQty) };
    return { cart: next, key: line.key };
  }
  const line: CartLine = {
    key,
    itemId: item.id,
    name: item.name,
    variantId,
    variantName: variant?.name ?? '',
    price: priceOf(variant ? variant.price : item.price),
    addons: addons.map((addon) => ({ name: addon.name, price: addon.price })),
    taxRate: item.taxRate,
    qty: Math.min(qty, kMaxQty),
    kotQty: 0,
    note: '',
  };
  return { cart: [...cart, line], key };
}

export interface QtyStep {
  /** The void approval to ask before the change, or null when none is needed. */
  approval: { amount: number; detail: string } | null;
  /** The line goes away. */
  remove: boolean;
  /** The new quantity when the line stays. */
  qty: number;
}

/** What setting a line's quantity to q takes: the kitchen already has more than would remain → approval. */
export function setQtyStep(line: CartLine, q: number): QtyStep {
  const approval =
    q < line.kotQty && q < line.qty
      ? { amount: unitPrice(line) * (line.qty - q), detail: `${lineLabel(line)} ${line.qty}→${q}` }
      : null;
  return { approval, remove: q <= 0, qty: Math.min(Math.max(q, 0), kMaxQty) };
}

/** The cart with one line's quantity set (0 or less removes it). */
export function applyQty(cart: readonly CartLine[], key: string, q: number): CartLine[] {
  if (q <= 0) return cart.filter((line) => line.key !== key);
  return cart.map((line) => (line.key === key ? { ...line, qty: Math.min(q, kMaxQty) } : line));
}

/** The line with this key, else the last line, else none. */
export function selectedLine(cart: readonly CartLine[], key: string | null): CartLine | null {
  return cart.find((line) => line.key === key) ?? cart[cart.length - 1] ?? null;
}

/** The key of the line `delta` places from the selected one, staying within the cart. */
export function stepSelection(cart: readonly CartLine[], key: string | null, delta: number): string | null {
  if (cart.length === 0) return null;
  const current = selectedLine(cart, key);
  const at = current ? cart.indexOf(current) : cart.length - 1;
  return cart[Math.min(Math.max(at + delta, 0), cart.length - 1)].key;
}

/** The cart of a loaded order: its lines still on the bill. */
export function cartFromOrder(order: Pick<Order, 'items'>): CartLine[] {
  return order.items
    .filter((line) => line.qty > 0)
    .map((line) => ({
      key: `db-${line.id}`,
      id: line.id,
      itemId: line.itemId,
      name: line.name,
      variantId: line.variantId ?? null,
      variantName: line.variantName ?? '',
      price: line.price,
      addons: (line.addons ?? []).map((addon) => ({ name: addon.name, price: addon.price })),
      taxRate: line.taxRate,
      qty: line.qty,
      kotQty: line.kotQty,
      note: line.note ?? '',
    }));
}

// ---------------------------------------------------------------------------
// Saving

export interface ScreenOrder {
  loaded: Order | null;
  orderType: OrderType;
  tableId: number | null;
  customer: CustomerFields;
  discount: Discount;
  charges: Charges;
  userId: number | null;
  cart: readonly CartLine[];
}

/** The `save_order` input for the screen's state. */
export function orderInput(state: ScreenOrder) {
  const { orderType, customer, discount, charges } = state;
  return {
    id: state.loaded?.id,
    orderType,
    tableId: orderType === 'dine_in' ? state.tableId : null,
    customerName: customer.name,
    customerPhone: customer.phone,
    customerAddress: customer.address,
    pax: customer.pax,
    note: customer.note,
    discountType: discount.type,
    discountValue: discount.value,
    couponCode: discount.code,
    packingCharge: orderType === 'dine_in' ? 0 : charges.packing,
    deliveryCharge: orderType === 'delivery' ? charges.delivery : 0,
    tip: charges.tip,
    waiterId: customer.captainId,
    userId: state.userId,
    items: state.cart.map((line) => ({
      id: line.id,
      itemId: line.itemId,
      name: line.name,
      variantId: line.variantId,
      variantName: line.variantName,
      price: line.price,
      addons: line.addons,
      taxRate: line.taxRate,
      qty: line.qty,
      kotQty: line.kotQty,
      note: line.note,
    })),
    // The copy this cart was made from: a save over a newer one is refused, not merged.
    revision: state.loaded?.revision,
  };
}

/** The stored line a cart line was made from, while it is still on the bill. */
function storedLine(loaded: Order, line: CartLine): Order['items'][number] | undefined {
  return loaded.items.find((item) => item.qty > 0 && `db-${item.id}` === line.key);
}

/** Whether the cart holds other dishes than the stored bill: a line added, taken off or changed in number. */
export function dishesChanged(loaded: Order, cart: readonly CartLine[]): boolean {
  if (cart.length !== loaded.items.filter((line) => line.qty > 0).length) return true;
  return cart.some((line) => storedLine(loaded, line)?.qty !== line.qty);
}

/**
 * Whether the bill differs from what is stored. Customer, persons, captain and
 * note alone do not count: a lookup of the customer must not force a save.
 */
export function cartChanged(loaded: Order | null, cart: readonly CartLine[], previewTotal: number, tip: number): boolean {
  if (!loaded) return true;
  if (dishesChanged(loaded, cart)) return true;
  if (cart.some((line) => (storedLine(loaded, line)?.note ?? '') !== line.note)) return true;
  return previewTotal !== loaded.total || tip !== loaded.tip;
}

/**
 * Whether a printed bill stands as printed, so that it is settled or moved
 * without a save (a save makes it a running bill again): the bill is
 * unchanged and so is everything typed around it. A customer entered after
 * printing (for a credit bill or for points) must reach the order first, or
 * the settlement would go without him.
 */
export function standsAsPrinted(
  loaded: Order | null,
  cart: readonly CartLine[],
  previewTotal: number,
  tip: number,
  customer: CustomerFields,
): boolean {
  if (loaded?.status !== 'printed' || cartChanged(loaded, cart, previewTotal, tip)) return false;
  return (
    customer.name === (loaded.customerName ?? '') &&
    customer.phone === (loaded.customerPhone ?? '') &&
    customer.address === (loaded.customerAddress ?? '') &&
    customer.pax === (Number(loaded.pax) || 0) &&
    customer.note === (loaded.note ?? '') &&
    // No captain chosen keeps the stored one when saved.
    (customer.captainId === null || customer.captainId === (loaded.waiterId ?? null))
  );
}

/** The cart of an order read again, with the lines added here and not saved after its own. */
export function withUnsavedLines(order: Pick<Order, 'items'>, cart: readonly CartLine[]): CartLine[] {
  return [...cartFromOrder(order), ...cart.filter((line) => line.id === undefined)];
}

/** Something the kitchen has not been told: a changed quantity, or a sent line now at 0. */
export function hasUnsentLines(cart: readonly CartLine[], loaded: Order | null): boolean {
  if (cart.some((line) => line.qty !== line.kotQty)) return true;
  // A sent line taken out of the cart is a cancellation the kitchen has not seen yet,
  // saved or not: the KOT buttons must let the cashier send it.
  const inCart = new Set(cart.map((line) => line.id).filter((id) => id !== undefined));
  return !!loaded?.items.some((line) => line.kotQty > 0 && (line.qty === 0 || !inCart.has(line.id)));
}

/**
 * How a closed bill was paid, as the pay modes show it: the mode checked, and
 * the payments named beside the modes where that mode alone does not say
 * them (a part payment, or a bill paid in a way without a mode of its own,
 * such as points alone). A bill never settled checks none.
 */
export function paidWith(order: Pick<Order, 'isNc' | 'isCredit' | 'paymentMode' | 'payments'>): { mode: PayMode | null; payments: Payment[] } {
  const way = settledAs(order);
  const mode = payModes.find((choice) => choice.mode === way)?.mode ?? null;
  const named = way !== null && (mode === null || mode === 'part');
  return { mode, payments: named ? order.payments.filter((payment) => payment.amount !== 0) : [] };
}

// ---------------------------------------------------------------------------
// Changes made elsewhere (waiter phones, kitchen display)

export type RefreshOutcome =
  | { kind: 'nothing' }
  | { kind: 'closed'; order: Order }
  | { kind: 'reload'; order: Order; cart: CartLine[]; toast: string };

const orderState = (order: Order) =>
  JSON.stringify([order.revision, order.total, order.items.map((line) => [line.id, line.qty, line.kotQty, line.note ?? ''])]);

/**
 * What the screen does with the order as it now stands in the database:
 * nothing when it is the copy the screen holds (same revision, total and
 * lines); leave it when it was settled, cancelled or merged; else reload it,
 * keeping the lines added here and not saved.
 */
export function refreshOutcome(
  loaded: Order | null,
  cart: readonly CartLine[],
  fetched: Order | null,
  t: Translate,
): RefreshOutcome {
  if (!fetched) return { kind: 'nothing' };
  if (orderClosed(fetched)) return { kind: 'closed', order: fetched };
  if (loaded && orderState(loaded) === orderState(fetched)) return { kind: 'nothing' };
  const label = fetched.tableName ? t('Table {name}', { name: fetched.tableName }) : t('Order #{id}', { id: fetched.id });
  return {
    kind: 'reload',
    order: fetched,
    cart: withUnsavedLines(fetched, cart),
    toast: fetched.waiterName ? t('{label} updated by {name}', { label, name: fetched.waiterName }) : t('{label} updated', { label }),
  };
}

// ---------------------------------------------------------------------------
// An order closed elsewhere

/** What the screen says of an order another window or device closed, when nothing of its cart is lost. */
export function closedToast(order: Pick<Order, 'status'>, t: Translate): string {
  return order.status === 'merged'
    ? t('This order was merged into another table on another device')
    : t('This order was {status} on another device', { status: t(order.status) });
}

/** A dish of the cart that never reached the stored bill, as the cashier would enter it again. */
export type UnsavedDish = Pick<CartLine, 'name' | 'variantName' | 'addons' | 'note' | 'qty'>;

/**
 * The dishes the cart adds to the copy of the bill it was loaded with: new
 * lines whole, stored lines by what they were raised. What the cart took off
 * is no dish to bill again.
 */
export function unsavedDishes(loaded: Order | null, cart: readonly CartLine[]): UnsavedDish[] {
  return cart.flatMap((line) => {
    const stored = loaded ? (storedLine(loaded, line)?.qty ?? 0) : 0;
    const qty = line.qty - stored;
    return qty > 0 ? [{ name: line.name, variantName: line.variantName, addons: line.addons, note: line.note, qty }] : [];
  });
}
