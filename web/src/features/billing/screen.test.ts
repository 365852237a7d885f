import { describe, expect, it } from 'vitest';
import { makeItem, makeOrder, makeOrderLine } from '../../shared/fixtures';
import { newDraft } from './draft';
import { makeCoupon } from './fixtures';
import { initialScreen, screenReducer, type BillingState, type Reference, type ScreenEvent } from './screen';
import type { Customer } from '../../shared/records';

const lassi = makeItem(9, 'Lassi', 'LS', { price: 6000, available: 1 });
// Auto-applied from 17:00 to 19:00 on a bill of ₹100 or more.
const happyHour = makeCoupon({ id: 7, code: 'HAPPY20', value: 20, autoApply: 1, startTime: '17:00', endTime: '19:00', minBill: 10000 });
const reference: Reference = {
  categories: [],
  items: [lassi],
  areas: [],
  tableAreas: new Map(),
  groups: new Map(),
  coupons: [happyHour],
  staff: [],
};
// ₹50 off a bill of ₹400 or more, typed by the cashier.
const fest = makeCoupon({ id: 8, code: 'FEST50', kind: 'flat', value: 50, minBill: 40000 });
const withFest: Reference = { ...reference, coupons: [happyHour, fest] };
const onFest = { type: 'flat', value: 50, code: 'FEST50' } as const;
/** The order as the program answers it: `qty` Lassis, with FEST50 or without. */
const lassis = (qty: number, couponCode: string) =>
  makeOrder({
    items: [makeOrderLine({ id: 1, itemId: 9, name: 'Lassi', price: 6000, qty, kotQty: 0 })],
    ...(couponCode ? { discountType: 'flat', discountValue: 50, couponCode } : {}),
  });
const asha: Customer = {
  id: 4,
  phone: '9876543210',
  name: 'Asha',
  address: '',
  notes: '',
  createdAt: '2026-01-01 10:00:00',
  visits: 3,
  spent: 90000,
  lastVisit: null,
  due: 0,
  points: 120,
};

const at = (time: string) => new Date(`2026-03-02T${time}:00`);
const blank = initialScreen(newDraft({ orderType: 'takeaway' }, {}, null));
const add = (qty: number): ScreenEvent => ({ type: 'added', item: lassi, variant: null, addons: [], qty, area: null, key: `new-${qty}` });

/** Each step: the event and the local time it happened at. */
type Step = [ScreenEvent, string];
const run = (before: BillingState, steps: Step[]) => steps.reduce((state, [event, time]) => screenReducer(state, { event, now: at(time) }), before);

describe('the billing screen reducer', () => {
  it.each<[string, BillingState, Step[], (after: BillingState) => unknown, unknown]>([
    ['a pay mode is chosen', blank, [[{ type: 'payModeChosen', mode: 'upi' }, '12:00']], (s) => s.payMode, 'upi'],
    [
      'redeeming toggles for the customer found, and stops for another one',
      blank,
      [
        [{ type: 'customerFound', record: asha }, '12:00'],
        [{ type: 'redeemToggled' }, '12:00'],
      ],
      (s) => s.redeemFor,
      4,
    ],
    ['redeeming without a customer does nothing', blank, [[{ type: 'redeemToggled' }, '12:00']], (s) => s.redeemFor, null],
    [
      'closing the part-payment dialog leaves the WhatsApp dialog a settlement opened in its place',
      blank,
      [
        [{ type: 'dialogOpened', dialog: { kind: 'part' } }, '12:00'],
        [{ type: 'dialogOpened', dialog: { kind: 'discount' } }, '12:00'],
        [{ type: 'dialogClosed', kind: 'part' }, '12:00'],
      ],
      (s) => s.dialog,
      { kind: 'discount' },
    ],
    [
      "a dish marked special changes the menu's copy only",
      { ...blank, reference },
      [[{ type: 'specialChanged', itemId: 9, on: true }, '12:00']],
      (s) => [s.reference?.items[0].isSpecial, reference.items[0].isSpecial],
      [true, lassi.isSpecial],
    ],
    [
      'a dish added in the happy hour brings its offer once the bill reaches its minimum',
      blank,
      [
        [{ type: 'referenceLoaded', reference }, '18:00'],
        [add(1), '18:00'],
        [add(1), '18:00'],
      ],
      (s) => s.draft.discount.code,
      'HAPPY20',
    ],
    [
      'the offer goes when a change of quantity comes after the hour',
      blank,
      [
        [{ type: 'referenceLoaded', reference }, '18:00'],
        [add(2), '18:00'],
        [{ type: 'qtySet', key: 'new-2', qty: 3 }, '19:30'],
      ],
      (s) => s.draft.discount.code,
      '',
    ],
    [
      'an event that leaves the subtotal alone does not look at the clock',
      blank,
      [
        [{ type: 'referenceLoaded', reference }, '16:00'],
        [add(2), '16:00'],
        [{ type: 'noteSet', key: 'new-2', note: 'less sugar' }, '18:00'],
      ],
      (s) => s.draft.discount.code,
      '',
    ],
    [
      'the offers known when the menu arrives apply to the bill already there',
      blank,
      [
        [add(2), '18:00'],
        [{ type: 'referenceLoaded', reference }, '18:00'],
      ],
      (s) => s.draft.discount.code,
      'HAPPY20',
    ],
    [
      'a typed coupon comes off, with its minimum told, when a dish taken off leaves the bill below it',
      blank,
      [
        [{ type: 'referenceLoaded', reference: withFest }, '12:00'],
        [add(7), '12:00'],
        [{ type: 'discountSet', discount: onFest }, '12:00'],
        [{ type: 'qtySet', key: 'new-7', qty: 6 }, '12:00'],
      ],
      (s) => [s.draft.discount, s.draft.couponDropped],
      [{ type: 'percent', value: 0, code: '' }, { code: 'FEST50', minBill: 40000 }],
    ],
    [
      'the program answering without the coupon (a phone took dishes off) is told with the minimum',
      blank,
      [
        [{ type: 'referenceLoaded', reference: withFest }, '12:00'],
        [{ type: 'loaded', order: lassis(7, 'FEST50') }, '12:00'],
        [{ type: 'reloaded', order: lassis(6, '') }, '12:00'],
      ],
      (s) => s.draft.couponDropped,
      { code: 'FEST50', minBill: 40000 },
    ],
    [
      'a minimum the offers read here say the bill reaches is not told',
      blank,
      [
        [{ type: 'referenceLoaded', reference: withFest }, '12:00'],
        [{ type: 'loaded', order: lassis(8, 'FEST50') }, '12:00'],
        [{ type: 'saved', order: lassis(7, ''), sentKeys: [] }, '12:00'],
      ],
      (s) => s.draft.couponDropped,
      { code: 'FEST50', minBill: null },
    ],
  ])('%s', (_, before, steps, read, want) => {
    expect(read(run(before, steps))).toEqual(want);
  });
});
