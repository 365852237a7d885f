import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { makeOrder, makeOrderLine } from './fixtures';
import { gstinCheckCharacter, gstinProblem, taxByRate } from './gst';

interface BillCase {
  name: string;
  settings: { gst_enabled: string };
  lines: { price: number; addons: number[]; qty: number; taxRate: number }[];
  want: { subtotal: number; discountAmount: number; serviceCharge: number; taxAmount: number };
}

// The program's own bill table: the stored figures each case comes to.
const billCases: BillCase[] = JSON.parse(readFileSync(new URL('../../../test/bill_cases.json', import.meta.url), 'utf8'));

const stored = (c: Pick<BillCase, 'lines' | 'want'>) =>
  makeOrder({
    ...c.want,
    items: c.lines.map((line, i) =>
      makeOrderLine({ ...line, id: i + 1, addons: line.addons.map((price) => ({ name: 'extra', price })) }),
    ),
  });
const caseNamed = (name: string) => billCases.find((c) => c.name === name)!;

describe('tax by rate', () => {
  it.each([
    // 5 %: 760.00 less 10 % at 5 % plus 5 % of the 37.35 service charge = 36.0675.
    ['worked example, 10 percent', [{ rate: 5, tax: 3607 }, { rate: 18, tax: 1134 }]],
    ['worked example, flat 50 rupees', [{ rate: 5, tax: 3766 }, { rate: 18, tax: 1184 }]],
    // The 0 % line charges nothing and has no share.
    ['percent discount, mixed rates, service and packing on delivery', [{ rate: 5, tax: 3071 }, { rate: 18, tax: 11024 }]],
    ['negative subtotal gets no discount', [{ rate: 5, tax: -250 }]],
    ['GST off', []],
  ])('%s', (name, want) => {
    expect(taxByRate(stored(caseNamed(name)))).toEqual(want);
  });

  it('adds up to the bill tax of every shared case', () => {
    for (const c of billCases) {
      const shares = taxByRate(stored(c));
      expect(shares.reduce((sum, share) => sum + share.tax, 0), c.name).toBe(c.settings.gst_enabled === '0' ? 0 : c.want.taxAmount);
    }
  });

  it('takes a paisa off the rate rounded up the most when the rounded shares pass the tax', () => {
    // 100.00 less 12.5 %: 2.1875 at 5 % and 7.875 at 18 % round to 2.19 and 7.88,
    // a paisa over the bill's 10.06.
    const order = stored({
      lines: [
        { price: 5000, addons: [], qty: 1, taxRate: 5 },
        { price: 5000, addons: [], qty: 1, taxRate: 18 },
      ],
      want: { subtotal: 10000, discountAmount: 1250, serviceCharge: 0, taxAmount: 1006 },
    });
    expect(taxByRate(order)).toEqual([
      { rate: 5, tax: 219 },
      { rate: 18, tax: 787 },
    ]);
  });

  it('gives a paisa to the rate rounded down the most when the rounded shares fall short', () => {
    // 105.00 less 7.5 % (7.88): 2.5436 at 5 % and 8.3246 at 18 % round to 2.54
    // and 8.32, a paisa short of the bill's 10.87.
    const order = stored({
      lines: [
        { price: 5500, addons: [], qty: 1, taxRate: 5 },
        { price: 5000, addons: [], qty: 1, taxRate: 18 },
      ],
      want: { subtotal: 10500, discountAmount: 788, serviceCharge: 0, taxAmount: 1087 },
    });
    expect(taxByRate(order)).toEqual([
      { rate: 5, tax: 254 },
      { rate: 18, tax: 833 },
    ]);
  });
});

describe('GSTIN', () => {
  it.each(['27AAPFU0939F1ZV', '29AAGCB7383J1Z4', '27ABCDE1234F1Z0', ' 27aapfu0939f1zv '])('accepts %s', (gstin) => {
    expect(gstinProblem(gstin)).toBeNull();
  });

  it.each([
    // A slip in the last character, in a letter of the PAN, and two digits swapped.
    ['27AAPFU0939F1ZW', 'V'],
    ['27AAPFV0939F1ZV', 'U'],
    ['27AAPFU9039F1ZV', 'M'],
    ['27ABCDE1234F1Z5', '0'],
  ])('names the check character %s should end in', (gstin, char) => {
    expect(gstinProblem(gstin)).toEqual({ text: 'The last character should be {char}; check the GSTIN for a typo.', values: { char } });
  });

  it.each(['27AAPFU0939F1Z', '27AAPFU0939F1ZVV', '27AAPFU-939F1ZV'])('refuses %s as no GSTIN at all', (gstin) => {
    expect(gstinProblem(gstin)).toEqual({ text: 'A GSTIN is 15 letters and digits.' });
  });

  it('leaves an empty GSTIN alone: it is optional', () => {
    expect(gstinProblem('  ')).toBeNull();
  });

  it('computes the check over the first 14 characters only', () => {
    expect(gstinCheckCharacter('27AAPFU0939F1Z')).toBe('V');
    expect(gstinCheckCharacter('29AAGCB7383J1Z')).toBe('4');
  });
});
