// The order as this screen holds it before it is saved: what the cashier
// changes and what the program answers, as events over the rules of
// `model.ts`. Pure: the clock, new line keys and the program stay outside,
// and the events carry what was found there.
import { orderClosed } from '../../shared/orders';
import {
  addToCart,
  applyQty,
  areaPrice,
  cartFromOrder,
  dishesChanged,
  initialCharges,
  stepSelection,
  subtotalOf,
  withUnsavedLines,
} from './model';
import { autoDiscount, couponMinimum, unmetCoupon, type DroppedCoupon } from './offers';
import type { CartLine, Charges, Coupon, CustomerFields, Discount } from './types';
import type { Addon, Area, Item, Order, OrderType, Settings, Variant } from '../../shared/records';

export interface Draft {
  /** The stored copy the cart was made from, or null for an order not saved yet. */
  loaded: Order | null;
  /** The target's order has been read (or there is none): the happy-hour rule waits for it. */
  opened: boolean;
  orderType: OrderType;
  table: { id: number | null; name: string };
  cart: CartLine[];
  customer: CustomerFields;
  discount: Discount;
  charges: Charges;
  /** The line chosen for the keys; none chosen means the last one. */
  selectedKey: string | null;
  /** The happy-hour offer last looked at, and whether the bill was empty then; null before the first look. */
  offerSeen: { code: string | null; emptyBill: boolean } | null;
  /** The coupon last taken off because the bill fell below its minimum, told until the cashier sets a discount. */
  couponDropped: DroppedCoupon | null;
}

export type DraftEvent =
  /** The order read from the program replaces the draft. */
  | { type: 'loaded'; order: Order }
  /** The order as it stands after a change made elsewhere: the lines added here and not saved stay. */
  | { type: 'reloaded'; order: Order }
  /** The program's answer to a save of the lines with these keys; lines picked meanwhile stay. */
  | { type: 'saved'; order: Order; sentKeys: readonly string[] }
  /** A change made here that the draft does not reload (a bill printed): the copy is current again. */
  | { type: 'revisionKept'; order: Order }
  /** The order was settled here: the screen holds it as settled, never as open, until it leaves. */
  | { type: 'settled'; order: Order }
  | { type: 'opened' }
  | { type: 'typeChosen'; orderType: OrderType; settings: Settings }
  | { type: 'added'; item: Item; variant: Variant | null; addons: readonly Addon[]; qty: number; area: Area | null; key: string }
  /** 0 removes the line; an approval, when one is needed, was given before. */
  | { type: 'qtySet'; key: string; qty: number }
  | { type: 'selected'; key: string | null }
  | { type: 'selectionStepped'; delta: 1 | -1 }
  | { type: 'noteSet'; key: string; note: string }
  | { type: 'customerSet'; customer: CustomerFields }
  | { type: 'discountSet'; discount: Discount }
  | { type: 'chargesSet'; charges: Charges }
  /** The happy-hour offer running now (looked up outside: it depends on the clock). */
  | { type: 'offerChecked'; offer: Coupon | null; coupons: readonly Coupon[]; emptyBill: boolean }
  /** The coupon on the bill held to its minimum, with the offers known. */
  | { type: 'couponChecked'; coupons: readonly Coupon[] };

export const noDiscount: Discount = { type: 'percent', value: 0, code: '' };

/** The draft of a screen opened for a table, a pick-up or a delivery, before its order (if any) is read. */
export function newDraft(
  target: { orderType?: OrderType; tableId?: number; tableName?: string; orderId?: number },
  settings: Settings,
  captainId: number | null,
): Draft {
  const orderType = target.orderType ?? 'dine_in';
  return {
    loaded: null,
    opened: target.orderId == null,
    orderType,
    table: { id: target.tableId ?? null, name: target.tableName ?? '' },
    cart: [],
    customer: { name: '', phone: '', address: '', pax: 0, note: '', captainId },
    discount: noDiscount,
    charges: initialCharges(orderType, settings),
    selectedKey: null,
    offerSeen: null,
    couponDropped: null,
  };
}

/**
 * The program answered the order without the coupon this draft held: only
 * its minimum takes a coupon off (a phone never changes one), after a phone's
 * save or a split took dishes away. Its minimum is filled in when the coupon
 * is checked.
 */
function droppedByProgram(draft: Draft, next: Draft): Draft {
  if (draft.discount.code === '' || next.discount.code !== '') return next;
  return { ...next, couponDropped: { code: draft.discount.code, minBill: null } };
}

/**
 * The coupon went onto the bill the guest holds, and the draft still has the
 * dishes and the discount printed: it stays whatever the offer asks by now,
 * as the program keeps it, until the dishes change.
 */
function couponOnPaper(draft: Draft): boolean {
  const { loaded, discount } = draft;
  return (
    !!loaded?.couponOnPaper &&
    discount.code === (loaded.couponCode ?? '') &&
    discount.type === loaded.discountType &&
    discount.value === (Number(loaded.discountValue) || 0) &&
    !dishesChanged(loaded, draft.cart)
  );
}

function fromOrder(draft: Draft, order: Order, cart: CartLine[]): Draft {
  return {
    ...draft,
    loaded: order,
    orderType: order.orderType,
    table: { id: order.tableId ?? null, name: order.tableName ?? '' },
    cart,
    customer: {
      name: order.customerName ?? '',
      phone: order.customerPhone ?? '',
      address: order.customerAddress ?? '',
      pax: Number(order.pax) || 0,
      note: order.note ?? '',
      captainId: order.waiterId ?? null,
    },
    discount: {
      type: order.discountType === 'percent' ? 'percent' : 'flat',
      value: Number(order.discountValue) || 0,
      code: order.couponCode ?? '',
    },
    charges: { packing: order.packingCharge, delivery: order.deliveryCharge, tip: order.tip },
  };
}

// What the cashier changes on the bill, and what an offer changes on it for him.
const kChanges: ReadonlySet<DraftEvent['type']> = new Set([
  'typeChosen',
  'added',
  'qtySet',
  'noteSet',
  'customerSet',
  'discountSet',
  'chargesSet',
  'offerChecked',
  'couponChecked',
]);

/**
 * Whether the bill takes changes: a settled, cancelled or merged one takes
 * none, however it was opened (the program refuses to save it, so the screen
 * must never show one as made).
 */
export function takesChanges(draft: Pick<Draft, 'loaded'>): boolean {
  return !orderClosed(draft.loaded);
}

export function draftReducer(draft: Draft, event: DraftEvent): Draft {
  if (kChanges.has(event.type) && !takesChanges(draft)) return draft;
  switch (event.type) {
    case 'loaded':
      return { ...fromOrder(draft, event.order, cartFromOrder(event.order)), couponDropped: null };
    case 'reloaded':
      return droppedByProgram(draft, fromOrder(draft, event.order, withUnsavedLines(event.order, draft.cart)));
    case 'saved': {
      const sent = new Set(event.sentKeys);
      const later = draft.cart.filter((line) => line.id === undefined && !sent.has(line.key));
      return droppedByProgram(draft, fromOrder(draft, event.order, [...cartFromOrder(event.order), ...later]));
    }
    case 'revisionKept':
      if (!draft.loaded || draft.loaded.id !== event.order.id) return draft;
      return { ...draft, loaded: { ...draft.loaded, revision: event.order.revision } };
    case 'settled':
      if (!draft.loaded || draft.loaded.id !== event.order.id) return draft;
      return {
        ...draft,
        loaded: { ...draft.loaded, status: event.order.status, billNo: event.order.billNo, revision: event.order.revision },
      };
    case 'opened':
      return draft.opened ? draft : { ...draft, opened: true };
    case 'typeChosen':
      return {
        ...draft,
        orderType: event.orderType,
        // A stored order keeps its charges; a new one starts with those of its type.
        charges: draft.loaded ? draft.charges : { ...initialCharges(event.orderType, event.settings), tip: draft.charges.tip },
      };
    case 'added': {
      const { area } = event;
      const result = addToCart(draft.cart, event.item, event.variant, event.addons, event.qty, (paise) => areaPrice(paise, area), event.key);
      return result.key ? { ...draft, cart: result.cart, selectedKey: result.key } : draft;
    }
    case 'qtySet':
      if (!draft.cart.some((line) => line.key === event.key)) return draft;
      return { ...draft, cart: applyQty(draft.cart, event.key, event.qty) };
    case 'selected':
      return { ...draft, selectedKey: event.key };
    case 'selectionStepped':
      return { ...draft, selectedKey: stepSelection(draft.cart, draft.selectedKey, event.delta) };
    case 'noteSet':
      return { ...draft, cart: draft.cart.map((line) => (line.key === event.key ? { ...line, note: event.note } : line)) };
    case 'customerSet':
      return { ...draft, customer: event.customer };
    case 'discountSet':
      return { ...draft, discount: event.discount, couponDropped: null };
    case 'chargesSet':
      return { ...draft, charges: event.charges };
    case 'offerChecked': {
      const code = event.offer?.code ?? null;
      const seen = draft.offerSeen;
      if (!draft.opened || (seen && seen.code === code && seen.emptyBill === event.emptyBill)) return draft;
      const discount = autoDiscount(draft.discount, event.offer, event.coupons) ?? draft.discount;
      return { ...draft, offerSeen: { code, emptyBill: event.emptyBill }, discount };
    }
    case 'couponChecked': {
      // A dish taken off is never refused for the coupon: the coupon comes off, as the program takes it off.
      const subtotal = subtotalOf(draft.cart);
      if (couponOnPaper(draft)) return draft;
      const unmet = unmetCoupon(draft.discount, event.coupons, subtotal);
      if (unmet) return { ...draft, discount: noDiscount, couponDropped: unmet };
      const dropped = draft.couponDropped;
      if (!dropped || dropped.minBill !== null) return draft;
      const minBill = couponMinimum(event.coupons, dropped.code);
      // The offers read here may be older than the program's: their minimum is named only when it explains the drop.
      return minBill !== null && subtotal < minBill ? { ...draft, couponDropped: { ...dropped, minBill } } : draft;
    }
  }
}
