import { describe, expect, it } from 'vitest';
import { canSettle, emptyParts, partPayments, remaining, restValue, statusOf, type PartFields } from './partPayment';

const fields = (set: Partial<PartFields>): PartFields => ({ ...emptyParts, ...set });

describe('part payment', () => {
  it.each([
    ['300 cash and 200 UPI pay 500', 50000, { cash: '300', upi: '200' }, 0, { kind: 'paid' }, true],
    ['one rupee short', 50000, { cash: '300', upi: '199' }, 100, { kind: 'remaining', amount: 100 }, false],
    ['paise count', 50050, { card: '500.5' }, 0, { kind: 'paid' }, true],
    ['too much', 50000, { cash: '600' }, -10000, { kind: 'excess', amount: 10000 }, false],
    ['nothing typed', 50000, {}, 50000, { kind: 'remaining', amount: 50000 }, false],
    ['a negative field never settles', 50000, { cash: '600', card: '-100' }, 0, { kind: 'paid' }, false],
    ['a bill paid by points alone', 0, {}, 0, { kind: 'paid' }, true],
  ] as const)('%s', (_, total, set, left, status, settles) => {
    expect(remaining(total, fields(set))).toBe(left);
    expect(statusOf(left)).toEqual(status);
    expect(canSettle(total, fields(set))).toBe(settles);
  });

  it.each([
    ['fills what is open', 50000, { cash: '300' }, 'upi', '200'],
    ['counts its own amount in', 50000, { cash: '300', upi: '150' }, 'upi', '200'],
    ['keeps paise', 50050, { cash: '300' }, 'card', '200.50'],
    ['never below zero', 50000, { cash: '600' }, 'card', '0'],
    ['its own excess comes off', 50000, { cash: '600' }, 'cash', '500'],
  ] as const)('Rest %s', (_, total, set, mode, want) => {
    expect(restValue(total, fields(set), mode)).toBe(want);
  });

  it('sends all four modes in order, zeros included', () => {
    expect(partPayments(fields({ cash: '300', upi: '200' }))).toEqual([
      { mode: 'cash', amount: 30000 },
      { mode: 'card', amount: 0 },
      { mode: 'upi', amount: 20000 },
      { mode: 'other', amount: 0 },
    ]);
  });
});
