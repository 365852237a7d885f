import { describe, expect, it } from 'vitest';
import { makeItem, makeOrder, makeOrderLine } from '../../shared/fixtures';
import { draftReducer, newDraft, noDiscount, type Draft, type DraftEvent } from './draft';
import { makeCartLine, makeCoupon } from './fixtures';
import type { Area, Order } from '../../shared/records';

const naan = makeItem(4, 'Naan', 'NA', { price: 4000, available: 1 });
const lassi = makeItem(9, 'Lassi', 'LS', { price: 6000, available: 1 });
const soldOut = makeItem(5, 'Kulfi', 'KU', { price: 5000, available: 0 });
const terrace: Area = { id: 2, name: 'Terrace', markupType: 'percent', markupValue: 10 } as Area;

const stored = (over: Partial<Order> = {}) =>
  makeOrder({
    id: 12,
    tableId: 3,
    tableName: '5',
    revision: 4,
    items: [makeOrderLine({ id: 1, itemId: 1, name: 'Paneer Tikka', qty: 2, kotQty: 2 })],
    ...over,
  });

const settings = { packing_charge: '20', delivery_charge: '30' };
const blank = newDraft({ tableId: 3, tableName: '5' }, settings, null);
const opened = draftReducer(draftReducer(blank, { type: 'loaded', order: stored() }), { type: 'opened' });
const unsaved = makeCartLine('new-lassi', { itemId: 9, name: 'Lassi', qty: 1 });
const withUnsaved: Draft = { ...opened, cart: [...opened.cart, unsaved] };

const happyHour = makeCoupon({ id: 7, code: 'HAPPY20', value: 20, autoApply: 1 });
const evening = makeCoupon({ id: 8, code: 'EVENING10', value: 10, autoApply: 1 });
const typed = makeCoupon({ id: 9, code: 'WELCOME10' });
const offers = [happyHour, evening, typed];

const names = (draft: Draft) => draft.cart.map((line) => `${line.name}×${line.qty}${line.note ? ` (${line.note})` : ''}`);
const add = (item = lassi, over: Partial<Extract<DraftEvent, { type: 'added' }>> = {}): DraftEvent => ({
  type: 'added',
  item,
  variant: null,
  addons: [],
  qty: 1,
  area: null,
  key: `new-${item.id}`,
  ...over,
});

describe('the billing draft', () => {
  // Each case: the draft before, the events, and what must hold after.
  it.each<[string, Draft, DraftEvent[], (after: Draft) => void]>([
    [
      'adds a dish as a new line and selects it',
      opened,
      [add()],
      (after) => {
        expect(names(after)).toEqual(['Paneer Tikka×2', 'Lassi×1']);
        expect(after.selectedKey).toBe('new-9');
      },
    ],
    [
      'merges a second add of the same dish into its line',
      opened,
      [add(), add(lassi, { qty: 2, key: 'new-other' })],
      (after) => {
        expect(names(after)).toEqual(['Paneer Tikka×2', 'Lassi×3']);
        expect(after.selectedKey).toBe('new-9');
      },
    ],
    [
      'keeps a dish with a note apart from a plain one',
      opened,
      [add(), { type: 'noteSet', key: 'new-9', note: 'no sugar' }, add(lassi, { key: 'new-plain' })],
      (after) => expect(names(after)).toEqual(['Paneer Tikka×2', 'Lassi×1 (no sugar)', 'Lassi×1']),
    ],
    [
      'prices a new line with the table area markup',
      opened,
      [add(naan, { area: terrace })],
      (after) => expect(after.cart.at(-1)!.price).toBe(4400),
    ],
    [
      'leaves the draft as it is for a dish that is sold out',
      opened,
      [add(soldOut)],
      (after) => expect(after).toBe(opened),
    ],
    [
      'reduces a line below what the kitchen has, and removes one at 0',
      withUnsaved,
      [
        { type: 'qtySet', key: 'db-1', qty: 1 },
        { type: 'qtySet', key: 'new-lassi', qty: 0 },
      ],
      (after) => {
        expect(names(after)).toEqual(['Paneer Tikka×1']);
        // The kitchen still holds 2: the difference is for the next KOT to cancel.
        expect(after.cart[0].kotQty).toBe(2);
      },
    ],
    [
      'ignores a quantity for a line that went away meanwhile',
      opened,
      [{ type: 'qtySet', key: 'new-gone', qty: 3 }],
      (after) => expect(after).toBe(opened),
    ],
    [
      'steps the selection within the cart',
      withUnsaved,
      [{ type: 'selectionStepped', delta: -1 }, { type: 'selectionStepped', delta: -1 }],
      (after) => expect(after.selectedKey).toBe('db-1'),
    ],
    [
      'keeps the unsaved lines when the order is reloaded after a change elsewhere',
      withUnsaved,
      [
        {
          type: 'reloaded',
          order: stored({
            revision: 5,
            items: [
              makeOrderLine({ id: 1, itemId: 1, name: 'Paneer Tikka', qty: 2, kotQty: 2 }),
              makeOrderLine({ id: 2, itemId: 4, name: 'Naan', qty: 3, kotQty: 3 }),
            ],
          }),
        },
      ],
      (after) => {
        expect(names(after)).toEqual(['Paneer Tikka×2', 'Naan×3', 'Lassi×1']);
        // The next save goes over the copy now held, so it is not refused again.
        expect(after.loaded!.revision).toBe(5);
      },
    ],
    [
      'a plain load drops the unsaved lines',
      withUnsaved,
      [{ type: 'loaded', order: stored({ revision: 5 }) }],
      (after) => expect(names(after)).toEqual(['Paneer Tikka×2']),
    ],
    [
      'takes the saved order and keeps a line picked while the save was on its way',
      { ...withUnsaved, cart: [...withUnsaved.cart, makeCartLine('new-later', { name: 'Naan', qty: 1 })] },
      [
        {
          type: 'saved',
          sentKeys: ['db-1', 'new-lassi'],
          order: stored({
            revision: 5,
            items: [
              makeOrderLine({ id: 1, itemId: 1, name: 'Paneer Tikka', qty: 2, kotQty: 2 }),
              makeOrderLine({ id: 2, itemId: 9, name: 'Lassi', qty: 1, kotQty: 0 }),
            ],
          }),
        },
      ],
      (after) => {
        expect(after.cart.map((line) => line.key)).toEqual(['db-1', 'db-2', 'new-later']);
        expect(after.loaded!.revision).toBe(5);
      },
    ],
    [
      'takes the revision of a bill printed here without touching the cart',
      withUnsaved,
      [{ type: 'revisionKept', order: stored({ revision: 6, status: 'printed' }) }],
      (after) => {
        expect(after.loaded!.revision).toBe(6);
        expect(after.loaded!.status).toBe('running');
        expect(after.cart).toBe(withUnsaved.cart);
      },
    ],
    [
      'ignores the revision of another order',
      opened,
      [{ type: 'revisionKept', order: stored({ id: 99, revision: 6 }) }],
      (after) => expect(after).toBe(opened),
    ],
    [
      'gives a new pick-up its packing charge and keeps the tip',
      { ...blank, charges: { packing: 0, delivery: 0, tip: 500 } },
      [{ type: 'typeChosen', orderType: 'takeaway', settings }],
      (after) => expect(after.charges).toEqual({ packing: 2000, delivery: 0, tip: 500 }),
    ],
    [
      'keeps the stored charges of a saved order when its type changes',
      opened,
      [{ type: 'typeChosen', orderType: 'delivery', settings }],
      (after) => {
        expect(after.orderType).toBe('delivery');
        expect(after.charges).toBe(opened.charges);
      },
    ],
  ])('%s', (_name, before, events, check) => {
    check(events.reduce(draftReducer, before));
  });

  const check = (offer: typeof happyHour | null, emptyBill = false): DraftEvent => ({
    type: 'offerChecked',
    offer,
    coupons: offers,
    emptyBill,
  });

  it.each<[string, Draft, DraftEvent[], typeof noDiscount]>([
    ['a happy hour starting applies its offer', opened, [check(happyHour)], { type: 'percent', value: 20, code: 'HAPPY20' }],
    ['a happy hour ending takes its offer off', opened, [check(happyHour), check(null)], noDiscount],
    [
      'the next offer takes over from one that ended',
      opened,
      [check(happyHour), check(evening)],
      { type: 'percent', value: 10, code: 'EVENING10' },
    ],
    [
      "the cashier's own discount stays through a happy hour",
      opened,
      [{ type: 'discountSet', discount: { type: 'flat', value: 50, code: '' } }, check(happyHour), check(null)],
      { type: 'flat', value: 50, code: '' },
    ],
    [
      'an offer the cashier took off stays off while the same hour runs',
      opened,
      [check(happyHour), { type: 'discountSet', discount: noDiscount }, check(happyHour)],
      noDiscount,
    ],
    [
      'an offer taken off comes back once the bill was emptied',
      opened,
      [check(happyHour), { type: 'discountSet', discount: noDiscount }, check(happyHour, true)],
      { type: 'percent', value: 20, code: 'HAPPY20' },
    ],
    ['nothing applies before the order has been read', { ...blank, opened: false }, [check(happyHour)], noDiscount],
  ])('%s', (_name, before, events, discount) => {
    expect(events.reduce(draftReducer, before).discount).toEqual(discount);
  });
});

// FEST50 went onto the bill the guest holds; the owner then raised its
// minimum past the bill. The screen keeps the coupon as the program does,
// until the dishes change.
describe('a coupon on a printed bill', () => {
  const fest = makeCoupon({ id: 3, code: 'FEST50', kind: 'flat', value: 50, minBill: 60000 });
  const printed = (couponOnPaper: boolean) =>
    draftReducer(blank, {
      type: 'loaded',
      order: stored({ status: couponOnPaper ? 'printed' : 'running', discountType: 'flat', discountValue: 50, couponCode: 'FEST50', couponOnPaper }),
    });
  const checked: DraftEvent = { type: 'couponChecked', coupons: [fest] };
  const fifty = { type: 'flat', value: 50, code: 'FEST50' } as const;
  const dropped = { code: 'FEST50', minBill: 60000 };

  it.each<[string, boolean, DraftEvent[], typeof noDiscount, typeof dropped | null]>([
    ['stays with the dishes printed', true, [checked], fifty, null],
    ['comes off a bill not printed with it', false, [checked], noDiscount, dropped],
    ['comes off once a dish is added', true, [add(), checked], noDiscount, dropped],
    ['comes off once a dish is taken off', true, [{ type: 'qtySet', key: 'db-1', qty: 1 }, checked], noDiscount, dropped],
    ['stays when a dish added is taken off again', true, [add(), { type: 'qtySet', key: 'new-9', qty: 0 }, checked], fifty, null],
  ])('%s', (_name, onPaper, events, discount, couponDropped) => {
    const after = events.reduce(draftReducer, printed(onPaper));
    expect([after.discount, after.couponDropped]).toEqual([discount, couponDropped]);
  });
});

// A bill settled, cancelled or merged (elsewhere, or here a moment ago) is
// shown as it stands: no change of the cashier's or of an offer reaches it,
// whichever way the bill was opened.
describe('a closed bill', () => {
  const lines = [makeOrderLine({ id: 1, itemId: 1, name: 'Paneer Tikka', qty: 2, kotQty: 2, note: 'less spicy' })];
  // Settled with a coupon whose minimum the owner raised since.
  const bill = { billNo: 'LM-0042', items: lines, discountType: 'percent', discountValue: 10, couponCode: 'WELCOME10' } as const;
  const closed = (status: Order['status']) => draftReducer(opened, { type: 'loaded', order: stored({ status, ...bill }) });
  const changes: DraftEvent[] = [
    add(),
    { type: 'qtySet', key: 'db-1', qty: 3 },
    { type: 'qtySet', key: 'db-1', qty: 0 },
    { type: 'noteSet', key: 'db-1', note: '' },
    { type: 'discountSet', discount: { type: 'flat', value: 50, code: '' } },
    { type: 'chargesSet', charges: { packing: 2000, delivery: 0, tip: 500 } },
    { type: 'customerSet', customer: { ...opened.customer, phone: '98200 11111' } },
    { type: 'typeChosen', orderType: 'takeaway', settings },
    { type: 'offerChecked', offer: happyHour, coupons: offers, emptyBill: false },
    { type: 'couponChecked', coupons: [makeCoupon({ code: 'WELCOME10', minBill: 100000 })] },
  ];

  it.each(['paid', 'cancelled', 'merged'] as const)('takes no change when %s', (status) => {
    const before = closed(status);
    for (const event of changes) expect(draftReducer(before, event)).toBe(before);
  });

  it('a bill settled here takes none from then on', () => {
    const settled = draftReducer(opened, { type: 'settled', order: stored({ status: 'paid', billNo: 'LM-0042', revision: 5 }) });
    for (const event of changes) expect(draftReducer(settled, event)).toBe(settled);
  });
});
