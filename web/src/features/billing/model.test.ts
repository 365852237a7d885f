import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { makeItem, makeOrder, makeOrderLine } from '../../shared/fixtures';
import { orderLabel } from '../../shared/orders';
import { makeCartLine } from './fixtures';
import {
  addToCart,
  applyQty,
  areaPrice,
  cartChanged,
  cartFromOrder,
  closedToast,
  hasUnsentLines,
  initialCharges,
  orderInput,
  previewBill,
  refreshOutcome,
  selectedLine,
  setQtyStep,
  standsAsPrinted,
  stepSelection,
  unsavedDishes,
  type BillInput,
} from './model';
import type { CartLine } from './types';
import type { Item, Order, OrderLine, OrderType } from '../../shared/records';

// Placeholders filled in, no language: enough to see which text was chosen.
const t = (text: string, values?: Readonly<Record<string, string | number>>) =>
  text.replace(/\{(\w+)\}/g, (whole, name: string) => (values && name in values ? String(values[name]) : whole));

interface BillCase {
  name: string;
  orderType: OrderType;
  settings: { service_charge_percent: string; gst_enabled: string };
  discountType: string;
  discountValue: number;
  packingCharge: number;
  deliveryCharge: number;
  lines: { price: number; addons: number[]; qty: number; taxRate: number }[];
  want: { subtotal: number; discountAmount: number; serviceCharge: number; taxAmount: number; roundOff: number; total: number };
}

// The same table drives the program's own bill test: page and program must agree to the paisa.
const billCases: BillCase[] = JSON.parse(readFileSync(new URL('../../../../test/bill_cases.json', import.meta.url), 'utf8'));

function bill(c: Omit<BillInput, 'lines'> & { lines: BillCase['lines'] }) {
  return previewBill({ ...c, lines: c.lines.map((line) => ({ ...line, addons: line.addons.map((price) => ({ price })) })) });
}

const plain = (price: number, qty = 1, taxRate = 5) => ({ price, addons: [] as number[], qty, taxRate });
const base = {
  orderType: 'takeaway' as OrderType,
  settings: { service_charge_percent: '0', gst_enabled: '1' },
  discountType: 'percent',
  discountValue: 0,
  packing: 0,
  delivery: 0,
};

describe('previewBill', () => {
  it.each(billCases.map((c) => [c.name, c] as const))('shared case: %s', (_, c) => {
    const got = bill({
      orderType: c.orderType,
      settings: c.settings,
      discountType: c.discountType,
      discountValue: c.discountValue,
      packing: c.packingCharge,
      delivery: c.deliveryCharge,
      lines: c.lines,
    });
    const { subtotal, discountAmount, serviceCharge, taxAmount, roundOff, total } = got;
    expect({ subtotal, discountAmount, serviceCharge, taxAmount, roundOff, total }).toEqual(c.want);
  });

  it('a bill without lines is its charges rounded to whole rupees', () => {
    const got = bill({ ...base, orderType: 'delivery', packing: 1020, delivery: 3000, lines: [] });
    expect(got).toMatchObject({ subtotal: 0, discountAmount: 0, taxAmount: 0, total: 4000, roundOff: -20 });
  });

  it('limits a flat discount to the subtotal', () => {
    const got = bill({ ...base, discountType: 'flat', discountValue: 600, lines: [plain(50000)] });
    expect(got).toMatchObject({ discountAmount: 50000, taxAmount: 0, total: 0 });
  });

  it.each([
    [12350, 12400, 50],
    [12349, 12300, -49],
  ])('rounds a gross of %i paise to %i', (price, total, roundOff) => {
    const got = bill({ ...base, settings: { service_charge_percent: '0', gst_enabled: '0' }, lines: [plain(price)] });
    expect(got).toMatchObject({ total, roundOff });
  });

  it('counts packing off dine-in and delivery only for delivery', () => {
    const lines = [plain(10000, 2, 0)];
    const charged = (orderType: OrderType) => bill({ ...base, orderType, packing: 1000, delivery: 4000, lines });
    expect(charged('delivery')).toMatchObject({ packingCharge: 1000, deliveryCharge: 4000, total: 25000, itemCount: 2 });
    // Switching a delivery to pick-up drops the delivery charge from the bill.
    expect(charged('takeaway')).toMatchObject({ packingCharge: 1000, deliveryCharge: 0, total: 21000 });
    expect(charged('dine_in')).toMatchObject({ packingCharge: 0, deliveryCharge: 0, total: 20000 });
  });
});

describe('prices and charges', () => {
  it.each([
    [null, 10000],
    [{ markupType: 'percent', markupValue: 0 }, 10000],
    [{ markupType: 'percent', markupValue: 10 }, 11000],
    [{ markupType: 'percent', markupValue: 12.5 }, 11250],
    [{ markupType: 'flat', markupValue: 15.5 }, 11550],
  ])('area markup %j', (area, want) => {
    expect(areaPrice(10000, area)).toBe(want);
  });

  it('starts a new order with the charges of its type, read strictly like the program', () => {
    const settings = { packing_charge: '20.5', delivery_charge: '40' };
    expect(initialCharges('dine_in', settings)).toEqual({ packing: 0, delivery: 0, tip: 0 });
    expect(initialCharges('takeaway', settings)).toEqual({ packing: 2050, delivery: 0, tip: 0 });
    expect(initialCharges('delivery', settings)).toEqual({ packing: 2050, delivery: 4000, tip: 0 });
    expect(initialCharges('delivery', { packing_charge: ' 20', delivery_charge: 'abc' })).toEqual({ packing: 0, delivery: 0, tip: 0 });
  });
});

const paneer = makeItem(7, 'Paneer Tikka', 'PT', { price: 24000, isVeg: 1, available: 1, sort: 0 });
const dosa: Item = {
  ...paneer,
  id: 8,
  name: 'Dosa',
  variants: [
    { id: 81, name: 'Half', price: 6000, sort: 0, available: 1 },
    { id: 82, name: 'Full', price: 10000, sort: 1, available: 0 },
  ],
};

const line = (over: Partial<CartLine> & { key: string }) => makeCartLine(over.key, { itemId: 7, price: 24000, ...over });

describe('cart', () => {
  it('adds the same plain item twice as one line of 2, and after a note as a second line', () => {
    const first = addToCart([], paneer, null, [], 1, undefined, 'new-a');
    const second = addToCart(first.cart, paneer, null, [], 1, undefined, 'new-b');
    expect(second.cart).toHaveLength(1);
    expect(second.cart[0]).toMatchObject({ key: 'new-a', qty: 2, price: 24000, kotQty: 0 });
    expect(second.key).toBe('new-a');

    const noted = second.cart.map((l) => ({ ...l, note: 'Less spicy' }));
    const third = addToCart(noted, paneer, null, [], 1, undefined, 'new-c');
    expect(third.cart.map((l) => [l.key, l.qty])).toEqual([
      ['new-a', 2],
      ['new-c', 1],
    ]);
    expect(third.key).toBe('new-c');
  });

  it('matches add-ons by name and order, marks up the price but not the add-ons', () => {
    const cheese = { name: 'Cheese', price: 3000 };
    const butter = { name: 'Butter', price: 2000 };
    const markup = (p: number) => areaPrice(p, { markupType: 'percent', markupValue: 10 });
    const one = addToCart([], dosa, dosa.variants[0], [cheese, butter], 1, markup, 'new-a');
    expect(one.cart[0]).toMatchObject({ price: 6600, variantId: 81, variantName: 'Half', addons: [cheese, butter] });
    const swapped = addToCart(one.cart, dosa, dosa.variants[0], [butter, cheese], 1, markup, 'new-b');
    expect(swapped.cart).toHaveLength(2);
    const same = addToCart(swapped.cart, dosa, dosa.variants[0], [cheese, butter], 2, markup, 'new-c');
    expect(same.cart.map((l) => l.qty)).toEqual([3, 1]);
  });

  it('ignores an unavailable item or variant', () => {
    expect(addToCart([], { ...paneer, available: 0 }, null, [], 1).cart).toEqual([]);
    expect(addToCart([], dosa, dosa.variants[1], [], 1)).toEqual({ cart: [], key: null });
  });

  it('makes keys for new lines that name the item and variant', () => {
    const { key } = addToCart([], dosa, dosa.variants[0], [], 1);
    expect(key).toMatch(/^new-\d+-8-81-0\.\d+/);
  });

  it.each([
    ['below the sent quantity asks approval for the units taken off', { qty: 3, kotQty: 3 }, 1, { amount: 48000, detail: 'Paneer Tikka 3→1' }],
    ['removing a sent line asks approval for all of it', { qty: 2, kotQty: 2 }, 0, { amount: 48000, detail: 'Paneer Tikka 2→0' }],
    ['still at or above the sent quantity needs none', { qty: 5, kotQty: 3 }, 3, null],
    ['a new line needs none', { qty: 2, kotQty: 0 }, 0, null],
    ['raising needs none', { qty: 3, kotQty: 3 }, 4, null],
  ])('quantity: %s', (_, over, q, approval) => {
    expect(setQtyStep(line({ key: 'db-1', ...over }), q).approval).toEqual(approval);
  });

  it('counts add-ons in the void amount and names the variant', () => {
    const step = setQtyStep(
      line({ key: 'db-1', name: 'Dosa', variantName: 'Half', price: 6000, addons: [{ name: 'Cheese', price: 3000 }], qty: 2, kotQty: 2 }),
      1,
    );
    expect(step.approval).toEqual({ amount: 9000, detail: 'Dosa (Half) 2→1' });
  });

  it('removes a line at 0 and caps quantities at 999', () => {
    const cart = [line({ key: 'a' }), line({ key: 'b', itemId: 8 })];
    expect(applyQty(cart, 'a', 0).map((l) => l.key)).toEqual(['b']);
    expect(applyQty(cart, 'b', 1200)[1].qty).toBe(999);
    expect(setQtyStep(cart[0], 0).remove).toBe(true);
  });

  it('selects the chosen line, else the last, and steps within the cart', () => {
    const cart = [line({ key: 'a' }), line({ key: 'b' }), line({ key: 'c' })];
    expect(selectedLine(cart, 'a')?.key).toBe('a');
    expect(selectedLine(cart, 'gone')?.key).toBe('c');
    expect(selectedLine([], null)).toBeNull();
    expect(stepSelection(cart, null, -1)).toBe('b');
    expect(stepSelection(cart, 'c', 1)).toBe('c');
    expect(stepSelection(cart, 'a', -1)).toBe('a');
  });
});

const orderLine = (over: Partial<OrderLine> & { id: number }) => makeOrderLine({ itemId: 7, price: 24000, ...over });

const order = (over: Partial<Order> = {}) =>
  makeOrder({
    subtotal: 48000,
    taxAmount: 2400,
    total: 50400,
    items: [orderLine({ id: 1, qty: 2, kotQty: 2 }), orderLine({ id: 2, qty: 0, kotQty: 1, name: 'Lassi' })],
    ...over,
  });

describe('loaded orders', () => {
  it('keeps only lines still on the bill', () => {
    expect(cartFromOrder(order()).map((l) => [l.key, l.id, l.qty])).toEqual([['db-1', 1, 2]]);
  });

  it('sees a change of lines, quantities, notes, total or tip, but not of the customer', () => {
    const loaded = order();
    const cart = cartFromOrder(loaded);
    expect(cartChanged(null, cart, 50400, 0)).toBe(true);
    expect(cartChanged(loaded, cart, 50400, 0)).toBe(false);
    expect(cartChanged(loaded, [{ ...cart[0], qty: 3 }], 50400, 0)).toBe(true);
    expect(cartChanged(loaded, [{ ...cart[0], note: 'Jain' }], 50400, 0)).toBe(true);
    expect(cartChanged(loaded, [...cart, line({ key: 'new-x' })], 50400, 0)).toBe(true);
    expect(cartChanged(loaded, cart, 48000, 0)).toBe(true);
    expect(cartChanged(loaded, cart, 50400, 1000)).toBe(true);
    // Only the customer's name typed: orderInput would differ, the bill does not.
    const input = orderInput({
      loaded,
      orderType: 'dine_in',
      tableId: 3,
      customer: { name: 'Ravi', phone: '', address: '', pax: 0, note: '', captainId: null },
      discount: { type: 'percent', value: 0, code: '' },
      charges: { packing: 0, delivery: 0, tip: 0 },
      userId: 1,
      cart,
    });
    expect(input.customerName).toBe('Ravi');
    expect(cartChanged(loaded, cart, 50400, 0)).toBe(false);
  });

  it('finds unsent lines, a sent line taken down to 0 included', () => {
    const loaded = order();
    const cart = cartFromOrder(loaded);
    expect(hasUnsentLines(cart, loaded)).toBe(true);
    const sent = order({ items: [orderLine({ id: 1, qty: 2, kotQty: 2 })] });
    expect(hasUnsentLines(cartFromOrder(sent), sent)).toBe(false);
    expect(hasUnsentLines([{ ...cart[0], qty: 3 }], sent)).toBe(true);
    // Saved at 0 after the kitchen had it: the next KOT cancels it.
    const voided = order({ items: [orderLine({ id: 1, qty: 0, kotQty: 2 })] });
    expect(hasUnsentLines([], voided)).toBe(true);
    // Taken out of the cart and not saved yet: still a cancellation to send.
    const two = order({ items: [orderLine({ id: 1, qty: 2, kotQty: 2 }), orderLine({ id: 2, qty: 1, kotQty: 1 })] });
    expect(hasUnsentLines(cartFromOrder(two).slice(0, 1), two)).toBe(true);
    // A line the kitchen never saw goes without a KOT.
    const unsentSecond = order({ items: [orderLine({ id: 1, qty: 2, kotQty: 2 }), orderLine({ id: 2, qty: 1, kotQty: 0 })] });
    expect(hasUnsentLines(cartFromOrder(unsentSecond).slice(0, 1), unsentSecond)).toBe(false);
  });

  it('builds the save input for the order type', () => {
    const base = {
      loaded: null,
      tableId: 3,
      customer: { name: 'Ravi', phone: '98', address: 'Lane 2', pax: 2, note: 'Window', captainId: 4 },
      discount: { type: 'flat' as const, value: 50, code: '' },
      charges: { packing: 2000, delivery: 3000, tip: 500 },
      userId: 1,
      cart: [line({ key: 'new-a', qty: 2 }), line({ key: 'db-9', id: 9, kotQty: 1 })],
    };
    const pickUp = orderInput({ ...base, orderType: 'takeaway' });
    expect(pickUp).toMatchObject({ tableId: null, packingCharge: 2000, deliveryCharge: 0, tip: 500, waiterId: 4, discountType: 'flat' });
    expect(pickUp.id).toBeUndefined();
    expect(pickUp.items[0].id).toBeUndefined();
    expect(pickUp.items[1]).toMatchObject({ id: 9, kotQty: 1 });
    expect(JSON.parse(JSON.stringify(pickUp)).items[0]).not.toHaveProperty('key');
    const dineIn = orderInput({ ...base, orderType: 'dine_in', loaded: order({ revision: 7 }) });
    expect(dineIn).toMatchObject({ id: 12, tableId: 3, packingCharge: 0, deliveryCharge: 0 });
    // A stored order is saved over the copy it was loaded at; a new one has none to name.
    expect(JSON.parse(JSON.stringify(dineIn))).toMatchObject({ revision: 7 });
    expect(JSON.parse(JSON.stringify(pickUp))).not.toHaveProperty('revision');
    expect(orderInput({ ...base, orderType: 'delivery' })).toMatchObject({ packingCharge: 2000, deliveryCharge: 3000 });
  });

  it.each([
    ['an unchanged printed bill', {}, {}, true],
    ['a running order', { status: 'running' }, {}, false],
    ['a phone typed after printing (credit, points)', {}, { phone: '9876543210' }, false],
    ['a name typed after printing', {}, { name: 'Ravi' }, false],
    ['persons changed', {}, { pax: 4 }, false],
    ['the order note changed', {}, { note: 'Window' }, false],
    ['another captain chosen', { waiterId: 4 }, { captainId: 5 }, false],
    ['no captain chosen (the stored one stays)', { waiterId: 4 }, { captainId: null }, true],
  ] as const)('stands as printed, without a save: %s', (_, over, typed, want) => {
    const loaded = order({ status: 'printed', customerName: '', customerPhone: '', ...over });
    const customer = { name: '', phone: '', address: '', pax: 0, note: '', captainId: loaded.waiterId, ...typed };
    expect(standsAsPrinted(loaded, cartFromOrder(loaded), loaded.total, loaded.tip, customer)).toBe(want);
  });

  it('labels an order by its table, else by type and number', () => {
    expect(orderLabel(order(), t)).toBe('Table 5');
    expect(orderLabel(order({ tableName: null, orderType: 'takeaway' }), t)).toBe('Pick Up #12');
  });
});

describe('refreshOutcome', () => {
  it('keeps the cashier’s unsaved line when a waiter added one, and names the waiter', () => {
    const loaded = order({ items: [orderLine({ id: 1, qty: 2, kotQty: 2 })] });
    const cart = [...cartFromOrder(loaded), line({ key: 'new-1', itemId: 8, name: 'Lassi' })];
    const fetched = order({
      items: [orderLine({ id: 1, qty: 2, kotQty: 2 }), orderLine({ id: 5, name: 'Naan', qty: 2, kotQty: 2 })],
      total: 60000,
      waiterName: 'Ravi',
    });
    const outcome = refreshOutcome(loaded, cart, fetched, t);
    expect(outcome.kind).toBe('reload');
    if (outcome.kind !== 'reload') return;
    expect(outcome.cart.map((l) => l.key)).toEqual(['db-1', 'db-5', 'new-1']);
    expect(outcome.toast).toBe('Table 5 updated by Ravi');
    expect(outcome.order).toBe(fetched);
  });

  it('names the order by number without a table or waiter', () => {
    const fetched = order({ tableName: null, orderType: 'takeaway', total: 1 });
    const outcome = refreshOutcome(order(), [], fetched, t);
    expect(outcome).toMatchObject({ kind: 'reload', toast: 'Order #12 updated' });
  });

  it('does nothing when total and lines are unchanged, or nothing was found', () => {
    const loaded = order();
    expect(refreshOutcome(loaded, cartFromOrder(loaded), order({ customerName: 'changed' }), t)).toEqual({ kind: 'nothing' });
    expect(refreshOutcome(loaded, [], null, t)).toEqual({ kind: 'nothing' });
  });

  it('reloads a newer copy whose lines and total look the same: saving the old one would be refused', () => {
    const loaded = order();
    const cart = [...cartFromOrder(loaded), line({ key: 'new-1', itemId: 8, name: 'Lassi' })];
    const outcome = refreshOutcome(loaded, cart, order({ customerName: 'Ravi', revision: 1 }), t);
    expect(outcome.kind === 'reload' && [outcome.order.revision, outcome.cart.map((l) => l.key)]).toEqual([1, ['db-1', 'new-1']]);
  });

  it('reloads a first order found for a table the screen had no order for', () => {
    const outcome = refreshOutcome(null, [line({ key: 'new-1' })], order(), t);
    expect(outcome.kind === 'reload' && outcome.cart.map((l) => l.key)).toEqual(['db-1', 'new-1']);
  });

  it.each([
    ['merged', 'This order was merged into another table on another device'],
    ['paid', 'This order was paid on another device'],
    ['cancelled', 'This order was cancelled on another device'],
  ] as const)('leaves an order that was %s, even one whose lines look the same', (status, toast) => {
    const loaded = order();
    const closed = order({ status, revision: 1 });
    expect(refreshOutcome(loaded, cartFromOrder(loaded), closed, t)).toEqual({ kind: 'closed', order: closed });
    expect(closedToast(closed, t)).toBe(toast);
  });
});

describe('unsavedDishes', () => {
  // The stored copy: Paneer Tikka ×2 sent, and a Lassi taken back to 0.
  const loaded = order();
  const stored = cartFromOrder(loaded)[0];
  const naan = line({ key: 'new-1', itemId: 8, name: 'Naan', variantName: 'Butter', qty: 3, note: 'crisp', addons: [{ name: 'Ghee', price: 1000 }] });
  it.each([
    ['nothing changed', [stored], []],
    ['a new line, whole, with its size, add-ons and note', [stored, naan], ['Naan Butter Ghee crisp ×3']],
    ['a stored line raised, by what it was raised', [{ ...stored, qty: 5 }], ['Paneer Tikka ×3']],
    ['a stored line lowered or taken off: no dish to bill again', [{ ...stored, qty: 1 }, naan], ['Naan Butter Ghee crisp ×3']],
    ['the line taken back to 0, added again on this screen', [stored, line({ key: 'db-2', id: 2, name: 'Lassi', qty: 1 })], ['Lassi ×1']],
  ] as const)('%s', (_, cart, want) => {
    const shown = unsavedDishes(loaded, cart).map(
      (dish) => `${[dish.name, dish.variantName, ...dish.addons.map((addon) => addon.name), dish.note].filter(Boolean).join(' ')} ×${dish.qty}`,
    );
    expect(shown).toEqual(want);
  });

  it('counts every line of a cart that was never saved', () => {
    expect(unsavedDishes(null, [naan]).map((dish) => dish.qty)).toEqual([3]);
  });
});
