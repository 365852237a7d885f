import { describe, expect, it } from 'vitest';
import { makeItem } from '../../shared/fixtures';
import { makeCartLine } from './fixtures';
import {
  addonsReady,
  categoryBar,
  chosenAddons,
  isSearching,
  itemAvailable,
  itemGroups,
  moveHighlight,
  needsPicker,
  parseSearch,
  pickerInCartQty,
  pickerMode,
  qtyText,
  qtyValue,
  rowLength,
  shownCategory,
  stepCategory,
  stepQty,
  tileBasePrice,
  toggleAddon,
  visibleItems,
} from './menu';
import type { AddonGroup, CartLine } from './types';
import type { Category, Item, Variant } from '../../shared/records';

const variant = (id: number, name: string, price: number, available = true): Variant => ({ id, name, price, sort: id, available });

const item = (id: number, name: string, shortCode: string, categoryId: number, more: Partial<Item> = {}) =>
  makeItem(id, name, shortCode, { categoryId, ...more });

const tikka = item(1, 'Paneer Tikka', 'PT', 1);
const butter = item(2, 'Paneer Butter Masala', 'PBM', 2, { isSpecial: true });
const dal = item(3, 'Dal Fry', 'DF', 2);
const biryani = item(4, 'Chicken Biryani', 'CB', 3, { isVeg: false, variants: [variant(41, 'Half', 18000), variant(42, 'Full', 30000)] });
const lassi = item(5, 'Sweet Lassi', 'SWL', 3, { isSpecial: true });
const menu = [tikka, butter, dal, biryani, lassi];
const ids = (items: Item[]) => items.map((i) => i.id);

const category = (id: number, name: string): Category => ({ id, name, sort: id, active: true, printerId: null });
const categories = [category(1, 'Starters'), category(2, 'Main Course'), category(3, 'Rice')];

describe('search box text', () => {
  it.each([
    ['3*pan', 3, 'pan', true],
    [' 12 * paneer', 12, 'paneer', true],
    ['0*pan', 1, 'pan', true],
    ['1234*x', 1, '1234*x', false],
    ['pan', 1, 'pan', false],
    ['3*', 3, '', true],
    ['2 x*dal', 1, '2 x*dal', false],
  ])('%j adds %i of %j', (text, qty, query, prefixed) => {
    expect(parseSearch(text)).toEqual({ qty, query, prefixed });
  });

  it('a bare prefix is no search yet', () => {
    expect(isSearching(parseSearch('3* '))).toBe(false);
    expect(isSearching(parseSearch('3*d'))).toBe(true);
  });
});

describe('visible items', () => {
  it.each([
    ['a short code in capitals, typed small', 'pt', 'all', [1]],
    ['a short code only from its start', 'bm', 'all', []],
    ['a word of the name from every category, specials first', ' PANEER ', 3, [2, 1]],
    ['all items, specials first', '', 'all', [2, 5, 1, 3, 4]],
    ['the special tab', '', 'special', [2, 5]],
    ['a category in menu order', '', 2, [2, 3]],
  ] as const)('%s', (_, query, cat, want) => {
    expect(ids(visibleItems(menu, { query, category: cat }))).toEqual(want);
  });
});

// Enter adds the first item the search shows: a dish's own short code must
// win over a dish earlier on the menu whose name happens to hold those letters.
describe('the dish Enter adds', () => {
  const chickenTikka = item(11, 'Chicken Tikka', 'CT', 1, { isVeg: false });
  const kolhapuri = item(12, 'Chicken Kolhapuri', 'CK', 2, { isVeg: false });
  const dalTadka = item(13, 'Dal Tadka', 'DT', 2);
  const khichdi = item(14, 'Dal Khichdi', 'DK', 2);
  const butterMasala = item(15, 'Paneer Butter Masala', 'PBM', 2);
  const pithla = item(16, 'पिठलं भाकरी', 'PB', 2);
  const roti = item(19, 'Tandoori Roti', 'TAN', 3);
  const evening = [chickenTikka, kolhapuri, dalTadka, khichdi, butterMasala, pithla, roti];
  const specialTikka = { ...chickenTikka, isSpecial: true };

  it.each([
    ['a code inside an earlier name', 'ck', 'Chicken Kolhapuri', 1, evening],
    ['another code inside an earlier name', 'dk', 'Dal Khichdi', 1, evening],
    ['a code that starts a longer code, with a quantity', '2*pb', 'पिठलं भाकरी', 2, evening],
    ['a code typed in capitals with blanks', ' Dk ', 'Dal Khichdi', 1, evening],
    ['a code over today’s special whose name holds it', 'ck', 'Chicken Kolhapuri', 1, [specialTikka, ...evening.slice(1)]],
    ['the start of a code over an earlier name', '3*ta', 'Tandoori Roti', 3, evening],
    ['a longer code in full', 'pbm', 'Paneer Butter Masala', 1, evening],
    ['a word of a name when no code matches', 'tadka', 'Dal Tadka', 1, evening],
  ] as const)('%s: %j adds %s × %i', (_, text, name, qty, items) => {
    const typed = parseSearch(text);
    const first = visibleItems([...items], { query: typed.query, category: 'all' })[0];
    expect([first?.name, typed.qty]).toEqual([name, qty]);
  });

  it('shows exact codes, then codes that start so, then names, in menu order with specials first', () => {
    const anotherPb = item(17, 'Pav Bhaji', 'PBJ', 2, { isSpecial: true });
    const pavItems = [chickenTikka, butterMasala, anotherPb, pithla];
    expect(visibleItems(pavItems, { query: 'pb', category: 'all' }).map((dish) => dish.name)).toEqual([
      'पिठलं भाकरी',
      'Pav Bhaji',
      'Paneer Butter Masala',
    ]);
    expect(visibleItems(evening, { query: 'ck', category: 'all' }).map((dish) => dish.name)).toEqual([
      'Chicken Kolhapuri',
      'Chicken Tikka',
    ]);
  });
});

describe('category bar', () => {
  it('puts the specials first with their count, then all items, then the categories', () => {
    const entries = categoryBar(categories, menu);
    expect(entries.map((e) => e.key)).toEqual(['special', 'all', 1, 2, 3]);
    expect(entries[0].count).toBe(2);
  });

  it.each([
    ['with specials, PageDown on the last wraps to the specials', menu, 3, 1, 'special'],
    ['with specials, PageUp on the first wraps to the last', menu, 'special', -1, 3],
    ['without specials, PageDown on the last wraps to all items', [tikka, dal], 3, 1, 'all'],
    ['without specials, PageDown from all items', [tikka, dal], 'all', 1, 1],
  ] as const)('%s', (_, items, from, delta, want) => {
    expect(stepCategory(categoryBar(categories, [...items]), from, delta)).toBe(want);
  });

  it('falls back to all items once the last special is gone', () => {
    expect(shownCategory(categoryBar(categories, [tikka]), 'special')).toBe('all');
    expect(shownCategory(categoryBar(categories, menu), 'special')).toBe('special');
  });
});

describe('availability', () => {
  it.each([
    ['a plain item', tikka, true],
    ['an item switched off', item(9, 'X', '', 1, { available: 0 }), false],
    ['every size out of stock', item(9, 'X', '', 1, { variants: [variant(1, 'S', 1, false), variant(2, 'L', 2, false)] }), false],
    ['one size left', item(9, 'X', '', 1, { variants: [variant(1, 'S', 1, false), variant(2, 'L', 2, 1 as unknown as boolean)] }), true],
  ])('%s', (_, it_, want) => {
    expect(itemAvailable(it_)).toBe(want);
  });

  it('a tile shows the cheapest size still on offer', () => {
    const pizza = item(9, 'Pizza', '', 1, { variants: [variant(1, 'S', 20000, false), variant(2, 'M', 30000), variant(3, 'L', 25000)] });
    expect(tileBasePrice(pizza)).toEqual({ paise: 25000, from: true });
    expect(tileBasePrice(tikka)).toEqual({ paise: 10000, from: false });
  });
});

describe('tile highlight', () => {
  it('counts the tiles of the first row', () => {
    expect(rowLength([0, 0, 0, 120, 120])).toBe(3);
    expect(rowLength([10, 12, 150])).toBe(2);
    expect(rowLength([])).toBe(1);
  });

  it('the first arrow lights the first tile, later ones move and stop at the ends', () => {
    const start = { index: 0, keyboard: false };
    expect(moveHighlight(start, 4, 10, false)).toEqual({ index: 0, keyboard: true });
    expect(moveHighlight(start, 4, 10, true)).toEqual({ index: 4, keyboard: true });
    expect(moveHighlight({ index: 8, keyboard: true }, 4, 10, false)).toEqual({ index: 9, keyboard: true });
    expect(moveHighlight({ index: 1, keyboard: true }, -4, 10, false)).toEqual({ index: 0, keyboard: true });
    expect(moveHighlight(start, 1, 0, true)).toBe(start);
  });
});

const addon = (id: number, groupId: number, name: string, price: number, available = true) => ({
  id,
  groupId,
  name,
  price,
  sort: id,
  available,
});
const toppings: AddonGroup = {
  id: 1,
  name: 'Toppings',
  minSelect: 0,
  maxSelect: 2,
  addons: [addon(11, 1, 'Cheese', 3000), addon(12, 1, 'Olives', 2000), addon(13, 1, 'Corn', 1500)],
};
const crust: AddonGroup = { id: 2, name: 'Crust', minSelect: 1, maxSelect: 1, addons: [addon(21, 2, 'Thin', 0), addon(22, 2, 'Pan', 5000)] };

describe('add-ons', () => {
  it('a group at its maximum gives up its earliest tick, not another group’s', () => {
    let ticks = toggleAddon([], toppings, toppings.addons[0]);
    ticks = toggleAddon(ticks, crust, crust.addons[0]);
    ticks = toggleAddon(ticks, toppings, toppings.addons[1]);
    ticks = toggleAddon(ticks, toppings, toppings.addons[2]);
    expect(ticks).toEqual([21, 12, 13]);
    expect(toggleAddon(ticks, toppings, toppings.addons[1])).toEqual([21, 13]);
    // A group of one behaves like a choice between its add-ons.
    expect(toggleAddon(ticks, crust, crust.addons[1])).toEqual([12, 13, 22]);
  });

  it('is ready once every group has its minimum', () => {
    expect(addonsReady([toppings, crust], [11])).toBe(false);
    expect(addonsReady([toppings, crust], [22])).toBe(true);
    // A minimum above what the group offers would block the dish for good.
    const short: AddonGroup = { ...crust, minSelect: 3, maxSelect: 0 };
    expect(addonsReady([short], [21])).toBe(false);
    expect(addonsReady([short], [21, 22])).toBe(true);
  });

  it('hands the ticks over in the order of the groups and their add-ons', () => {
    expect(chosenAddons([toppings, crust], [22, 13, 11])).toEqual([
      { name: 'Cheese', price: 3000 },
      { name: 'Corn', price: 1500 },
      { name: 'Pan', price: 5000 },
    ]);
  });

  it('leaves out groups with nothing on offer, so such an item goes in without the picker', () => {
    const empty: AddonGroup = { id: 3, name: 'Sauces', minSelect: 1, maxSelect: 0, addons: [addon(31, 3, 'Mint', 0, false)] };
    const groups = new Map([[1, toppings], [3, empty]]);
    const withEmpty = item(9, 'Fries', 'FR', 1, { addonGroupIds: [3, 99] });
    expect(itemGroups(withEmpty, groups)).toEqual([]);
    expect(needsPicker(withEmpty, groups)).toBe(false);
    expect(needsPicker(item(9, 'Pizza', '', 1, { addonGroupIds: [1] }), groups)).toBe(true);
    expect(needsPicker(biryani, groups)).toBe(true);
  });
});

describe('item picker', () => {
  it.each([
    ['plain item', tikka, [], null, 'plain'],
    ['sizes to choose', biryani, [], null, 'variant'],
    ['size chosen, add-ons next', biryani, [toppings], biryani.variants[0], 'addons'],
    ['add-ons only', item(9, 'Pizza', '', 1, { addonGroupIds: [1] }), [toppings], null, 'addons'],
  ] as const)('%s', (_, it_, groups, chosen, want) => {
    expect(pickerMode(it_, [...groups], chosen)).toBe(want);
  });

  it('finds the plain line of the item, not one with a note or a size', () => {
    const line = (key: string, itemId: number, qty: number, more: Partial<CartLine> = {}) => makeCartLine(key, { itemId, qty, ...more });
    const cart = [line('a', 1, 2, { note: 'less spicy' }), line('b', 1, 3), line('c', 4, 1, { variantId: 41 })];
    expect(pickerInCartQty(tikka, cart)).toBe(3);
    expect(pickerInCartQty(tikka, [cart[0]])).toBeNull();
    expect(pickerInCartQty(biryani, cart)).toBeNull();
  });

  it('keeps the quantity field within its bounds', () => {
    expect(qtyText('12a34')).toBe('123');
    expect(qtyValue('')).toBe(0);
    expect([stepQty(1, -1, false), stepQty(1, -1, true), stepQty(0, 1, false), stepQty(999, 1, false)]).toEqual([1, 0, 1, 999]);
  });
});
