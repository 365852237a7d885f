import { describe, expect, it } from 'vitest';
import type { StockItem } from '../../shared/records';
import {
  foodCost,
  formatQty,
  isLow,
  paidNow,
  purchaseTotal,
  rowValue,
  stockCsvRows,
  stockDraft,
  stockToSave,
  stockValue,
  vendorDraft,
} from './inventory';

const stock = (over: Partial<StockItem>): StockItem => ({ id: 1, name: 'Paneer', unit: 'kg', qty: 0, minQty: 0, cost: 0, low: 0, ...over });

describe('stock levels and value', () => {
  it.each([
    ['nothing left and no alert level', 0, 0, true],
    ['exactly at the level', 2, 2, true],
    ['above the level', 2.001, 2, false],
    ['sold beyond what was recorded', -1.5, 0, true],
  ])('low: %s', (_, qty, minQty, low) => {
    expect(isLow({ qty, minQty })).toBe(low);
  });

  it('a negative quantity is worth nothing on screen but shows its shortfall in the file', () => {
    const items = [stock({ id: 1, name: 'Oil', qty: -2, cost: 15000 }), stock({ id: 2, name: 'Rice', qty: 1.5, cost: 6033 })];
    expect(items.map(rowValue)).toEqual([0, 9050]);
    expect(stockValue(items)).toBe(9050);
    expect(stockCsvRows(items)).toEqual([
      ['Oil', 'kg', '-2', '0', '150.00', '-300.00'],
      ['Rice', 'kg', '1.5', '0', '60.33', '90.50'],
    ]);
  });

  it.each([
    [1.5, '1.5'],
    [2, '2'],
    [0.1 + 0.2, '0.3'],
    [1.23456, '1.235'],
    [-0.0001, '0'],
    [-2.5, '-2.5'],
  ])('quantity %s reads %s', (qty, text) => {
    expect(formatQty(qty)).toBe(text);
  });
});

describe('a stock item to save', () => {
  it('a new item goes without an id and never carries a quantity; the cost becomes paise', () => {
    const draft = { ...stockDraft(), name: ' Paneer ', cost: '320.5', minQty: '', opening: '5' };
    expect(stockToSave(draft, null)).toStrictEqual({ name: 'Paneer', unit: 'kg', minQty: 0, cost: 32050 });
    // Once the first save answered an id, a retry updates that item instead of adding another.
    expect(stockToSave(draft, 7)?.id).toBe(7);
    expect(stockToSave({ ...draft, name: '  ' }, null)).toBeNull();
  });

  it('an item without a cost starts with an empty cost field', () => {
    expect(stockDraft(stock({ cost: 0 })).cost).toBe('');
    expect(stockDraft(stock({ cost: 32050, minQty: 1.5 }))).toMatchObject({ cost: '320.5', minQty: '1.5' });
  });
});

describe('food cost', () => {
  const paneer = stock({ id: 1, cost: 30000 });
  const oil = stock({ id: 2, cost: 15000 });
  const item = {
    price: 0,
    variants: [
      { id: 10, name: 'Half', price: 15000, sort: 0, available: 1 },
      { id: 11, name: 'Full', price: 25000, sort: 1, available: 1 },
    ],
  };

  it('each size sums the lines for every size and its own, rounded to whole paise', () => {
    const lines = [
      { variantId: null, stockItemId: 2, qty: 0.0333 }, // 499.5 paise of oil
      { variantId: 10, stockItemId: 1, qty: 0.1 },
      { variantId: 11, stockItemId: 1, qty: 0.3 },
    ];
    expect(foodCost(item, lines, [paneer, oil]).map(({ name, cost, percent, high }) => [name, cost, percent, high])).toEqual([
      ['Half', 3500, 23, false],
      ['Full', 9500, 38, false],
    ]);
  });

  it.each([
    ['exactly 40 per cent is fine', 0.2, 15000, 40, false],
    ['above 40 per cent is high', 0.21, 15000, 42, true],
    ['a free item shows 0 per cent', 0.1, 0, 0, true],
  ])('%s', (_, qty, price, percent, high) => {
    const [row] = foodCost({ price, variants: [] }, [{ variantId: null, stockItemId: 1, qty }], [paneer]);
    expect(row).toMatchObject({ name: null, percent, high });
  });

  it('a line of a stock item that is gone costs nothing', () => {
    expect(foodCost({ price: 10000, variants: [] }, [{ variantId: null, stockItemId: 99, qty: 1 }], [paneer])[0].cost).toBe(0);
  });
});

describe('purchases and vendors', () => {
  it('the total sums the rounded line amounts, and more paid than the total is paid in full', () => {
    const lines = [
      { qty: '1.333', rate: '10.01' }, // 1334.333 → 1334
      { qty: '', rate: '50' },
      { qty: '2', rate: '' },
    ];
    expect(purchaseTotal(lines)).toBe(1334);
    expect(paidNow('20', 1334)).toBe(1334);
    expect(paidNow('', 1334)).toBe(0);
    expect(paidNow('-5', 1334)).toBe(0);
  });

  it('a stored vendor opens with its GSTIN and address; a new one with nothing', () => {
    const due = { id: 3, name: 'Fresh Farms', phone: '98', bills: 1, total: 100, due: 0 };
    const stored = [{ id: 3, name: 'Fresh Farms', phone: '98', gstin: '27AB', address: 'Pune' }];
    expect(vendorDraft(due, stored)).toEqual({ id: 3, name: 'Fresh Farms', phone: '98', gstin: '27AB', address: 'Pune' });
    expect(vendorDraft(undefined, stored)).toEqual({ id: 0, name: '', phone: '', gstin: '', address: '' });
  });
});
