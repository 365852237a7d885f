import { describe, expect, it } from 'vitest';
import { makeItem } from '../../shared/fixtures';
import {
  categoryDraft,
  checkCategory,
  checkItem,
  itemDraft,
  listedItems,
  newVariant,
  priceCell,
  quickChips,
  switchSizes,
  variantsValid,
  type Check,
  type VariantDraft,
} from './menu';
import type { Category, Variant } from '../../shared/records';

const categories: Category[] = [
  { id: 4, name: 'Starters', sort: 0, active: true, printerId: null },
  { id: 9, name: 'Breads', sort: 1, active: true, printerId: 2 },
];
const size = (id: number, name: string, price: number): Variant => ({ id, name, price, sort: 0, available: true });
const row = (name: string, price: string): VariantDraft => ({ ...newVariant(name), price });
/** The row Save would store, or null while Save is off. */
const saved = <Row,>(check: Check<Row>): Row | null => ('row' in check ? check.row : null);
const categoryToSave = (draft: Parameters<typeof checkCategory>[0]) => saved(checkCategory(draft));
const itemToSave = (draft: Parameters<typeof checkItem>[0]) => saved(checkItem(draft));

describe('the item list', () => {
  const items = [
    makeItem(1, 'Paneer Tikka', 'PT', { categoryId: 4 }),
    makeItem(2, 'Butter Naan', 'BN', { categoryId: 9 }),
    makeItem(3, 'Garlic Naan', 'GN', { categoryId: 9 }),
  ];
  it('lists by category and by name or short code in either letter case', () => {
    const cases: Array<[string, 'all' | number, string, number[]]> = [
      ['everything', 'all', '', [1, 2, 3]],
      ['one category', 9, '', [2, 3]],
      ['a name part, with blanks round it', 'all', '  NAAN ', [2, 3]],
      ['only a short code, in the other case', 'all', 'pt', [1]],
      ['a search inside another category', 4, 'naan', []],
    ];
    for (const [name, filter, search, want] of cases) {
      expect(listedItems(items, filter, search).map((item) => item.id), name).toEqual(want);
    }
  });

  it('shows one price, or the sizes with their names and a tooltip', () => {
    expect(priceCell({ price: 26000, variants: [] })).toEqual({ price: '₹260.00' });
    expect(priceCell({ price: 14000, variants: [size(1, 'Full', 26000), size(2, 'Half', 14000)] })).toEqual({
      price: '260.00 / 140.00',
      names: 'Full / Half',
      tooltip: 'Full ₹260.00, Half ₹140.00',
    });
  });
});

describe('the category dialog', () => {
  it('places a new category last, shown in billing, and stores the name trimmed', () => {
    const draft = categoryDraft(undefined, 2);
    expect(draft).toEqual({ id: 0, name: '', sort: '2', active: true, printerId: null });
    expect(categoryToSave(draft)).toBeNull();
    expect(categoryToSave({ ...draft, name: '  Soups ' })).toEqual({ name: 'Soups', sort: 2, active: true, printerId: null });
    expect(categoryToSave({ ...categoryDraft(categories[1], 2), sort: '1.5' })).toBeNull();
    expect(categoryToSave(categoryDraft(categories[1], 2))).toEqual(categories[1]);
  });
});

describe('the item dialog', () => {
  it('puts a new item in the category shown, or the first one while all are shown', () => {
    expect(itemDraft(undefined, 'all', categories).categoryId).toBe(4);
    expect(itemDraft(undefined, 9, categories).categoryId).toBe(9);
    expect(itemDraft(undefined, 'all', []).categoryId).toBeNull();
    expect(itemDraft(undefined, 'all', categories)).toMatchObject({ taxRate: 5, isVeg: true, available: true, price: '', sized: false });
  });

  it('turns sizes on as Half to price and Full at the single price, once', () => {
    const draft = { ...itemDraft(undefined, 'all', categories), name: 'Biryani', price: '260' };
    const sized = switchSizes(draft, true);
    expect(sized.variants.map((v) => [v.name, v.price])).toEqual([
      ['Half', ''],
      ['Full', '260'],
    ]);
    const again = switchSizes(switchSizes(sized, false), true);
    expect(again.variants).toBe(sized.variants);
  });

  it('accepts sizes only when each is named, priced above 0 and unlike the others', () => {
    const cases: Array<[string, VariantDraft[], boolean]> = [
      ['two sizes', [row('Half', '140'), row('Full', '260')], true],
      ['no sizes', [], false],
      ['a blank name', [row('  ', '140')], false],
      ['a price of 0', [row('Half', '0')], false],
      ['an empty price', [row('Half', '')], false],
      ['a price under half a paisa', [row('Half', '0.004')], false],
      ['names alike but for letter case and blanks', [row('Half', '140'), row('half ', '150')], false],
    ];
    for (const [name, rows, want] of cases) expect(variantsValid(rows), name).toBe(want);
  });

  it('offers the quick names not used yet', () => {
    expect(quickChips([row(' half', '1'), row('LARGE', '2')])).toEqual(['Full', 'Small', 'Medium', '500 ml', '1 Ltr', '2 Ltr']);
  });

  it('stores sizes at their positions with the smallest as the price, and removes them when switched off', () => {
    const stored = makeItem(7, 'Biryani', 'by', { categoryId: 4, price: 14000, variants: [size(31, 'Half', 14000)] });
    const draft = itemDraft(stored, 'all', categories);
    const sized = { ...draft, shortCode: ' by ', variants: [row('Full', '260'), ...draft.variants] };
    expect(itemToSave(sized)).toMatchObject({
      id: 7,
      shortCode: 'BY',
      price: 14000,
      variants: [
        { name: 'Full', price: 26000, sort: 0, available: true },
        { id: 31, name: 'Half', price: 14000, sort: 1, available: true },
      ],
    });
    expect(itemToSave(sized)?.variants[0]).not.toHaveProperty('id');
    const single = { ...draft, sized: false, price: '250' };
    expect(itemToSave(single)).toMatchObject({ price: 25000, variants: [] });
  });

  it('refuses an item without a name, a category or a price', () => {
    const draft = { ...itemDraft(undefined, 'all', categories), name: 'Lassi', price: '60' };
    expect(itemToSave(draft)).toMatchObject({ name: 'Lassi', price: 6000, categoryId: 4 });
    expect(itemToSave(draft)).not.toHaveProperty('id');
    for (const bad of [{ name: ' ' }, { categoryId: null }, { price: '' }, { price: '0' }, { price: '-5' }, { sort: 'x' }]) {
      expect(itemToSave({ ...draft, ...bad }), JSON.stringify(bad)).toBeNull();
    }
    expect(itemToSave({ ...draft, sized: true, variants: [row('Half', '1'), row('HALF', '2')] })).toBeNull();
  });

  it("says which size's name the program would refuse", () => {
    const draft = { ...itemDraft(undefined, 'all', categories), name: 'Lassi', sized: true };
    const cases: Array<[string, VariantDraft[], unknown]> = [
      ['a long second name', [row('Small', '40'), row('L'.repeat(121), '60')], { text: 'The name of variant {v} may have at most {n} characters; this one has {count}.', values: { v: 2, n: 120, count: 121 } }],
      ['a tab in a name', [row('Sweet\tSalted', '40')], { text: 'The name of variant {v} has a tab or another hidden character in it: type the name again.', values: { v: 1 } }],
      ['a name of zero-width marks', [row('\u200b', '40')], { text: 'Each variant needs a unique name and a price.' }],
    ];
    for (const [name, variants, problem] of cases) expect(checkItem({ ...draft, variants }), name).toEqual({ problem });
  });
});
