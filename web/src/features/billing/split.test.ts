import { describe, expect, it } from 'vitest';
import { makeOrderLine } from '../../shared/fixtures';
import { makeCartLine } from './fixtures';
import { kSplitLineMissing, splitAllowed, splitAmount, splitLines } from './split';
import type { CartLine } from './types';
import type { Order, OrderLine } from '../../shared/records';

const cartLine = (key: string, fields: Partial<CartLine>) => makeCartLine(key, { name: 'Dosa', ...fields });
const stored = (id: number, fields: Partial<OrderLine>) => makeOrderLine({ id, name: 'Dosa', kotQty: 0, ...fields });

const order = (items: OrderLine[]) => ({ id: 9, items }) as Order;

// The cart before the save: one stored line and three added since.
const cart = [
  cartLine('db-11', { id: 11, qty: 2, kotQty: 2 }),
  cartLine('new-a', { itemId: 2, variantId: 5, qty: 3, addons: [{ name: 'Cheese', price: 2000 }] }),
  cartLine('new-b', { itemId: 2, variantId: 5, qty: 1, addons: [{ name: 'Cheese', price: 2000 }], note: 'no onion' }),
  cartLine('new-c', { itemId: 1, qty: 1 }),
];
const saved = order([
  stored(11, { qty: 2, kotQty: 2 }),
  stored(20, { itemId: 2, variantId: 5, qty: 1, addons: [{ name: 'Cheese', price: 2000 }], note: 'no onion' }),
  stored(21, { itemId: 2, variantId: 5, qty: 3, addons: [{ name: 'Cheese', price: 2000 }] }),
  stored(22, { itemId: 1, qty: 1 }),
  stored(8, { itemId: 3, qty: 0, kotQty: 1 }),
]);

describe('splitLines', () => {
  it('keeps stored ids and finds new lines by item, variant, note and add-ons', () => {
    const chosen = [
      { key: 'db-11', qty: 1 },
      { key: 'new-b', qty: 1 },
      { key: 'new-a', qty: 2 },
      { key: 'new-c', qty: 1 },
    ];
    expect(splitLines(chosen, cart, saved)).toEqual([
      { lineId: 11, qty: 1 },
      { lineId: 20, qty: 1 },
      { lineId: 21, qty: 2 },
      { lineId: 22, qty: 1 },
    ]);
  });

  it('never maps a new line onto the stored line the cart already holds', () => {
    // The stored line 11 and the new line look alike (its note was cleared after the new one was added).
    const twins = [cartLine('db-11', { id: 11, qty: 1 }), cartLine('new-x', { qty: 1 })];
    const after = order([stored(11, { qty: 1 }), stored(30, { qty: 1 })]);
    expect(splitLines([{ key: 'new-x', qty: 1 }], twins, after)).toEqual([{ lineId: 30, qty: 1 }]);
  });

  it('gives two look-alike new lines two stored lines', () => {
    const pair = [cartLine('new-1', { note: 'jain' }), cartLine('new-2', { note: 'jain' })];
    const after = order([stored(40, { note: 'jain' }), stored(41, { note: 'jain' })]);
    expect(splitLines([{ key: 'new-2', qty: 1 }], pair, after)).toEqual([{ lineId: 41, qty: 1 }]);
  });

  it('leaves out nothing-chosen and unknown keys, caps at the line, and fails on a missing line', () => {
    expect(splitLines([{ key: 'db-11', qty: 0 }, { key: 'gone', qty: 1 }, { key: 'db-11', qty: 5 }], cart, saved)).toEqual([
      { lineId: 11, qty: 2 },
    ]);
    expect(() => splitLines([{ key: 'new-c', qty: 1 }], cart, order([stored(11, { qty: 2 })]))).toThrow(kSplitLineMissing);
  });
});

describe('splitAllowed', () => {
  const two = [cartLine('a', { qty: 2 }), cartLine('b', { qty: 1, price: 5000 })];
  it.each([
    ['nothing chosen', [], false],
    ['zeros only', [{ key: 'a', qty: 0 }], false],
    ['every unit chosen', [{ key: 'a', qty: 2 }, { key: 'b', qty: 1 }], false],
    ['one unit left behind', [{ key: 'a', qty: 1 }, { key: 'b', qty: 1 }], true],
    ['one whole line', [{ key: 'b', qty: 1 }], true],
  ] as const)('%s', (_, chosen, want) => {
    expect(splitAllowed(chosen, two)).toBe(want);
  });

  it('prices the chosen units with their add-ons', () => {
    expect(splitAmount([{ key: 'new-a', qty: 2 }, { key: 'db-11', qty: 1 }], cart)).toBe(2 * 12000 + 10000);
  });
});
