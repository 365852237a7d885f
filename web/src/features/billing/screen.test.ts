import { describe, expect, it } from 'vitest';
import { makeItem } from '../../shared/fixtures';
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
  ])('%s', (_, before, steps, read, want) => {
    expect(read(run(before, steps))).toEqual(want);
  });
});
