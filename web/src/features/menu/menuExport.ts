// The menu written out as the same CSV the import reads, and the template
// file the Format dialog offers: a file exported here imports back unchanged.
import type { CsvCell } from '../../shared/csv';
import { kCanonicalHeader } from '../../shared/menuimport/menuCsv';
import { isOn } from '../../shared/orders';
import type { Category, Item } from '../../shared/records';

export const menuCsvHeader: readonly string[] = kCanonicalHeader.split(',');

/** Rupees as the shortest plain decimal: 26000 paise are "260", 1250 are "12.5". */
export function priceText(paise: number): string {
  const whole = Math.round(paise);
  const rupees = Math.floor(whole / 100);
  const cents = whole % 100;
  if (cents === 0) return String(rupees);
  return `${rupees}.${String(cents).padStart(2, '0').replace(/0$/, '')}`;
}

/**
 * The menu in the order the owner sees it: by category position (an item
 * whose category is gone first, under "Others"), then the item's own order,
 * then its name; one row per size in stored order.
 */
export function menuCsvRows(categories: readonly Category[], items: readonly Item[], locale: string): CsvCell[][] {
  const place = new Map(categories.map((category, index) => [category.id, index]));
  const names = new Map(categories.map((category) => [category.id, category.name]));
  const placeOf = (item: Item) => (item.categoryId === null ? -1 : (place.get(item.categoryId) ?? -1));
  const byName = new Intl.Collator(locale);
  const sorted = [...items].sort((a, b) => placeOf(a) - placeOf(b) || a.sort - b.sort || byName.compare(a.name, b.name));
  return sorted.flatMap((item) => {
    const category = (item.categoryId === null ? undefined : names.get(item.categoryId)) ?? 'Others';
    const row = (size: string, price: number): CsvCell[] => [
      category,
      item.name,
      size,
      priceText(price),
      isOn(item.isVeg) ? 'veg' : 'nonveg',
      item.taxRate,
      item.shortCode,
      item.hsn,
    ];
    return item.variants.length > 0 ? item.variants.map((variant) => row(variant.name, variant.price)) : [row('', item.price)];
  });
}

/** The example rows of the template: plain items, one item in two sizes, two sizes of a drink. */
export const menuTemplateRows: readonly CsvCell[][] = [
  ['Starters', 'Paneer Tikka', '', 260, 'veg', 5, 'PT', '996331'],
  ['Starters', 'Chicken Lollipop', '', 300, 'nonveg', 5, 'CL', ''],
  ['Starters', 'Veg Manchurian', 'Half', 140, 'veg', 5, 'VM', ''],
  ['Starters', 'Veg Manchurian', 'Full', 240, 'veg', 5, 'VM', ''],
  ['Main Course', 'Paneer Butter Masala', '', 280, 'veg', 5, 'PBM', ''],
  ['Beverages', 'Mineral Water', '500 ml', 20, 'veg', 5, '', ''],
  ['Beverages', 'Mineral Water', '1 Ltr', 30, 'veg', 5, '', ''],
];
