import { describe, expect, it } from 'vitest';
import { formatMoney, parseDecimal, roundHalfAway, toPaise } from './money';

describe('money', () => {
  it('rounds halves away from zero like the program', () => {
    const cases: Array<[number, number]> = [
      [2.5, 3],
      [-2.5, -3],
      [1596.5, 1597],
      [-0.4, -0],
      [2.4999999, 2],
    ];
    for (const [value, want] of cases) expect(roundHalfAway(value)).toBe(want);
  });

  it('shows rupees with Indian grouping and two decimals', () => {
    expect(formatMoney(12345678)).toBe('₹1,23,456.78');
    expect(formatMoney(-4900)).toBe('-₹49.00');
    expect(formatMoney(50, false)).toBe('0.50');
  });

  it('turns typed rupees into paise', () => {
    const cases: Array<[string | number, number]> = [
      ['', 0],
      ['  ', 0],
      ['12.345', 1235],
      ['0.1', 10],
      ['abc', 0],
      [19.99, 1999],
    ];
    for (const [typed, want] of cases) expect(toPaise(typed)).toBe(want);
  });

  it('reads number settings as strictly as the program', () => {
    const cases: Array<[string | undefined, number | null]> = [
      ['7.5', 7.5],
      ['10', 10],
      [' 5', null],
      ['abc', null],
      ['', null],
      [undefined, null],
      ['1e1', 10],
      ['Infinity', null],
    ];
    for (const [text, want] of cases) expect(parseDecimal(text)).toBe(want);
  });
});
