import { describe, expect, it } from 'vitest';
import { makeCoupon } from './fixtures';
import { couponValid } from '../../shared/offers';
import { applyCode, autoDiscount, checkManualDiscount, currentOffer, unmetCoupon } from './offers';
import type { Coupon, Discount } from './types';

// 15 June 2024 is a Saturday.
const at = (date: string, time = '12:00') => new Date(`${date}T${time}:00`);
const sat = (time?: string) => at('2024-06-15', time);

let nextId = 1;
const coupon = (fields: Partial<Coupon> = {}) => makeCoupon({ id: nextId++, ...fields });

const none: Discount = { type: 'percent', value: 0, code: '' };

describe('couponValid', () => {
  const hours = { startTime: '17:00', endTime: '19:00' };
  it.each([
    ['a plain active coupon', {}, 0, sat(), true],
    ['not active', { active: 0 }, 0, sat(), false],
    ['before the hours', hours, 0, sat('16:59'), false],
    ['at the start', hours, 0, sat('17:00'), true],
    ['at the end, 19:00 included', hours, 0, sat('19:00'), true],
    ['one minute after', hours, 0, sat('19:01'), false],
    ['only a start time: all day', { startTime: '17:00' }, 0, sat('09:00'), true],
    ['a window past midnight matches nothing', { startTime: '22:00', endTime: '02:00' }, 0, sat('23:00'), false],
    ['days 6,7 on Saturday', { days: '6,7' }, 0, sat(), true],
    ['days 6,7 on Sunday', { days: '6,7' }, 0, at('2024-06-16'), true],
    ['days 6,7 on Monday', { days: '6,7' }, 0, at('2024-06-17'), false],
    ['days with blanks', { days: ' 1 , 6 ' }, 0, sat(), true],
    ['days kept as a JSON list, on Saturday', { days: '[1,6]' }, 0, sat(), true],
    ['days kept as a JSON list, on Monday', { days: '[1,6]' }, 0, at('2024-06-17'), true],
    ['days kept as a JSON list, on Sunday', { days: '[1,6]' }, 0, at('2024-06-16'), false],
    ['an empty JSON list: every day', { days: '[]' }, 0, sat(), true],
    ['minimum bill not reached', { minBill: 50000 }, 40000, sat(), false],
    ['minimum bill reached exactly', { minBill: 50000 }, 50000, sat(), true],
    ['absent minimum bill', { minBill: null }, 0, sat(), true],
    ['the day before validFrom', { validFrom: '2024-06-15' }, 0, at('2024-06-14', '23:59'), false],
    ['on validFrom', { validFrom: '2024-06-15' }, 0, sat('00:00'), true],
    ['late on validTo', { validTo: '2024-06-15' }, 0, sat('23:59'), true],
    ['the day after validTo', { validTo: '2024-06-15' }, 0, at('2024-06-16', '00:00'), false],
  ] as const)('%s', (_, fields, subtotal, now, want) => {
    expect(couponValid(coupon(fields), subtotal, now)).toBe(want);
  });
});

describe('happy-hour offers', () => {
  const typed = coupon({ code: 'FLAT50', kind: 'flat', value: 50 });
  const evening = coupon({ code: 'Happy hour', autoApply: 1, value: '20', startTime: '17:00', endTime: '19:00' });
  const weekend = coupon({ code: 'Weekend', autoApply: 1, kind: 'flat', value: 30, days: '6,7' });
  const list = [typed, evening, weekend];

  it('the current offer is the first automatic one valid now, in list order', () => {
    expect(currentOffer(list, 10000, sat('18:00'))?.code).toBe('Happy hour');
    expect(currentOffer(list, 10000, sat('20:00'))?.code).toBe('Weekend');
    expect(currentOffer(list, 10000, at('2024-06-17', '20:00'))).toBeNull();
    expect(currentOffer([typed], 10000, sat())).toBeNull();
  });

  it('applies itself to a bill without discount, stays at 19:00 and clears from 19:01', () => {
    const offers = [evening];
    const applied = autoDiscount(none, currentOffer(offers, 10000, sat('17:30')), offers);
    expect(applied).toEqual({ type: 'percent', value: 20, code: 'Happy hour' });
    expect(autoDiscount(applied!, currentOffer(offers, 10000, sat('19:00')), offers)).toBeNull();
    expect(autoDiscount(applied!, currentOffer(offers, 10000, sat('19:01')), offers)).toEqual(none);
  });

  it('never touches a discount the cashier chose', () => {
    const manual: Discount = { type: 'flat', value: 40, code: '' };
    const coupled: Discount = { type: 'flat', value: 50, code: 'FLAT50' };
    for (const discount of [manual, coupled]) {
      expect(autoDiscount(discount, evening, list)).toBeNull();
      expect(autoDiscount(discount, null, list)).toBeNull();
    }
    expect(autoDiscount(none, null, list)).toBeNull();
  });

  it('an ended offer hands over to the one running now', () => {
    const fromEvening: Discount = { type: 'percent', value: 20, code: 'Happy hour' };
    expect(autoDiscount(fromEvening, weekend, list)).toEqual({ type: 'flat', value: 30, code: 'Weekend' });
  });
});

describe('applyCode', () => {
  const list = [
    coupon({ code: 'Happy hour', autoApply: 1 }),
    coupon({ code: 'BIG500', kind: 'flat', value: '100', minBill: 50000 }),
    coupon({ code: 'LUNCH', startTime: '12:00', endTime: '15:00' }),
    coupon({ code: 'TWICE', active: 0, value: 5 }),
    coupon({ code: 'twice', value: 15 }),
  ];
  it.each([
    ['unknown code', 'NOPE', 60000, sat(), { error: 'Code not found.' }],
    ['empty text', '  ', 60000, sat(), { error: 'Code not found.' }],
    ['a happy-hour label is not a code', 'happy hour', 60000, sat(), { error: 'Code not found.' }],
    ['below the minimum bill', 'BIG500', 40000, sat(), { error: 'Needs a bill of {amount}+', amount: 50000 }],
    ['outside its hours', 'lunch', 60000, sat('16:00'), { error: 'This offer is not valid now.' }],
    ['case and blanks do not matter', ' big500 ', 50000, sat(), { ok: { type: 'flat', value: 100, code: 'BIG500' } }],
    ['the valid one of two rows with the same code', 'TWICE', 1000, sat(), { ok: { type: 'percent', value: 15, code: 'twice' } }],
  ] as const)('%s', (_, typed, subtotal, now, want) => {
    expect(applyCode(list, typed, subtotal, now)).toEqual(want);
  });
});

describe('unmetCoupon', () => {
  const fest = coupon({ code: 'FEST50', kind: 'flat', value: 50, minBill: 40000 });
  const onFest: Discount = { type: 'flat', value: 50, code: 'FEST50' };
  // A happy hour past midnight is kept as two offers of one code.
  const late = [coupon({ code: 'LATE', minBill: 40000 }), coupon({ code: 'LATE', minBill: 20000 })];
  it.each([
    ['below the minimum', [fest], onFest, 26000, { code: 'FEST50', minBill: 40000 }],
    ['a paisa below', [fest], onFest, 39999, { code: 'FEST50', minBill: 40000 }],
    ['at the minimum', [fest], onFest, 40000, null],
    ['a manual discount', [fest], { type: 'flat', value: 50, code: '' }, 0, null],
    ['a code no offer has any more', [], onFest, 0, null],
    ['the lower minimum of one code', late, { type: 'percent', value: 10, code: 'LATE' }, 30000, null],
    ['below both minimums of one code', late, { type: 'percent', value: 10, code: 'LATE' }, 19999, { code: 'LATE', minBill: 20000 }],
  ] as const)('%s', (_, list, discount, subtotal, want) => {
    expect(unmetCoupon(discount, list, subtotal)).toEqual(want);
  });

  it('takes a coupon off exactly the bills its code is refused on for the minimum', () => {
    for (const subtotal of [0, 26000, 39999, 40000, 40001, 78000]) {
      const refused = 'error' in applyCode([fest], 'FEST50', subtotal, sat());
      expect(unmetCoupon(onFest, [fest], subtotal) !== null).toBe(refused);
    }
  });
});

describe('checkManualDiscount', () => {
  // A ₹180 bill.
  it.each([
    ['nothing typed is no discount', 'percent', '', { value: 0 }],
    ['5%', 'percent', '5', { value: 5 }],
    ['100% takes the whole bill', 'percent', '100', { value: 100 }],
    ['150%', 'percent', '150', { problem: 'A discount cannot be more than 100%.' }],
    ['a negative percent', 'percent', '-5', { problem: 'A discount cannot be below 0.' }],
    ['₹180, the whole bill', 'flat', '180', { value: 180 }],
    ['₹500', 'flat', '500', { problem: 'A discount cannot be more than the bill ({amount}).', amount: 18000 }],
    ['₹180.01', 'flat', '180.01', { problem: 'A discount cannot be more than the bill ({amount}).', amount: 18000 }],
    ['a negative amount', 'flat', '-1', { problem: 'A discount cannot be below 0.' }],
    ['a number too large to hold', 'flat', '1e999', { problem: 'Type the discount as a number.' }],
  ] as const)('%s', (_, type, text, want) => {
    expect(checkManualDiscount(type, text, 18000)).toEqual(want);
  });
});
