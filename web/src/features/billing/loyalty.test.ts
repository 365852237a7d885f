import { describe, expect, it } from 'vitest';
import { loyaltyValues, redemption, withPoints } from './loyalty';

describe('loyaltyValues', () => {
  it.each([
    ['on only with exactly "1"', { loyalty_enabled: '1' }, { on: true, pointValue: 100, minRedeem: 0 }],
    ['"true" is not on', { loyalty_enabled: 'true' }, { on: false }],
    ['empty point value is one rupee', { loyalty_point_value: '' }, { pointValue: 100 }],
    ['unreadable point value is one rupee', { loyalty_point_value: '1 rupee' }, { pointValue: 100 }],
    ['fractional rupees', { loyalty_point_value: '0.255' }, { pointValue: 26 }],
    ['never below one paisa', { loyalty_point_value: '0.001' }, { pointValue: 1 }],
    ['minimum in whole points', { loyalty_min_redeem: '100' }, { minRedeem: 100 }],
    ['empty or unreadable minimum is none', { loyalty_min_redeem: '1.5' }, { minRedeem: 0 }],
  ])('%s', (_, settings, want) => {
    expect(loyaltyValues(settings)).toMatchObject(want);
  });
});

describe('redemption', () => {
  const values = { on: true, pointValue: 100, minRedeem: 100 };

  it.each([
    ['uses what pays total and tip, leaving nothing', 250, true, 18000, 1000, { possible: true, points: 190, amount: 19000, toPay: 0 }],
    ['uses every point when they pay less', 100, true, 35000, 0, { possible: true, points: 100, amount: 10000, toPay: 25000 }],
    ['offered but switched off', 250, false, 18000, 1000, { possible: true, points: 0, amount: 0, toPay: 19000 }],
    ['below the minimum is not offered', 80, true, 18000, 0, { possible: false, points: 0, amount: 0, toPay: 18000 }],
    ['no customer', null, true, 18000, 0, { possible: false, points: 0, amount: 0, toPay: 18000 }],
    ['a part point is not used', 300, true, 15050, 0, { possible: true, points: 150, amount: 15000, toPay: 50 }],
  ] as const)('%s', (_, held, on, total, tip, want) => {
    expect(redemption(held, on, total, tip, values)).toEqual(want);
  });

  it('is never offered while loyalty is off, nor with no points and no minimum', () => {
    expect(redemption(500, true, 1000, 0, { ...values, on: false }).possible).toBe(false);
    expect(redemption(0, true, 1000, 0, { ...values, minRedeem: 0 }).possible).toBe(false);
  });
});

describe('withPoints', () => {
  it('puts the points first and drops zero payments', () => {
    const used = redemption(100, true, 35000, 0, { on: true, pointValue: 100, minRedeem: 100 });
    expect(withPoints([{ mode: 'card', amount: used.toPay }], used)).toEqual([
      { mode: 'loyalty', amount: 10000 },
      { mode: 'card', amount: 25000 },
    ]);
    const all = [
      { mode: 'cash', amount: 0 },
      { mode: 'upi', amount: 500 },
    ];
    expect(withPoints(all, { amount: 2000 })).toEqual([{ mode: 'loyalty', amount: 2000 }, { mode: 'upi', amount: 500 }]);
  });

  it('sends the list unchanged without points', () => {
    const list = [{ mode: 'cash', amount: 0 }, { mode: 'card', amount: 500 }];
    expect(withPoints(list, { amount: 0 })).toEqual(list);
  });
});
