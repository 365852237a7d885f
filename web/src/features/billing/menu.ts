// The menu side of the billing screen as plain data: the search box's quantity
// prefix, which tiles show, the category bar, the tile highlight and the
// choices of the item picker. No React here, so every rule can be checked alone.
import type { AddonChoice, AddonGroup, CartLine } from './types';
import type { Category, Item, Variant } from '../../shared/records';

/** Most a quantity field or prefix holds. */
export const kMaxQty = 999;

export interface ParsedSearch {
  /** Units to add, at least 1. */
  qty: number;
  /** What is searched for, without the prefix. */
  query: string;
  /** A "3*" style prefix was typed (it may still say 1). */
  prefixed: boolean;
}

const kPrefix = /^\s*(\d{1,3})\s*\*\s*([\s\S]*)$/;

/** "3*pan" adds three of the first match for "pan"; "0*pan" still adds one. */
export function parseSearch(text: string): ParsedSearch {
  const match = kPrefix.exec(text);
  if (!match) return { qty: 1, query: text, prefixed: false };
  return { qty: Math.max(1, Number(match[1])), query: match[2], prefixed: true };
}

/** True when the box holds something to search for (a bare prefix does not count). */
export function isSearching(parsed: ParsedSearch): boolean {
  return parsed.query.trim() !== '';
}

/** Out of stock when switched off, or when every size is. */
export function itemAvailable(item: Item): boolean {
  if (!item.available) return false;
  return item.variants.length === 0 || item.variants.some((variant) => !!variant.available);
}

export type CategoryKey = 'all' | 'special' | number;

/** Today's specials first, otherwise the menu's own order. */
function specialsFirst(items: Item[]): Item[] {
  return [...items.filter((item) => item.isSpecial), ...items.filter((item) => !item.isSpecial)];
}

/**
 * A search shows the dish whose short code is what was typed first, then the
 * dishes whose codes start with it, then those whose names hold it: Enter
 * takes the first, and a cashier who types a dish's own code ("ck") must get
 * that dish, not an earlier one whose name happens to hold the letters
 * ("chi-ck-en"). Each group keeps today's specials first, then the menu's order.
 */
export function visibleItems(items: Item[], filter: { query: string; category: CategoryKey }): Item[] {
  const query = filter.query.trim().toLowerCase();
  if (query) {
    const code = (item: Item) => (item.shortCode ?? '').toLowerCase();
    const exact = items.filter((item) => code(item) === query);
    const codeStarts = items.filter((item) => code(item) !== query && code(item).startsWith(query));
    const named = items.filter((item) => !code(item).startsWith(query) && item.name.toLowerCase().includes(query));
    return [...specialsFirst(exact), ...specialsFirst(codeStarts), ...specialsFirst(named)];
  }
  if (filter.category === 'all') return specialsFirst(items);
  if (filter.category === 'special') return items.filter((item) => item.isSpecial);
  return items.filter((item) => item.categoryId === filter.category);
}

export interface BarEntry {
  key: CategoryKey;
  /** The category's own name; empty for the two fixed entries, whose words the screen translates. */
  name: string;
  /** Number of today's specials, on the special entry only. */
  count?: number;
}

export function categoryBar(categories: Category[], items: Item[]): BarEntry[] {
  const specials = items.filter((item) => item.isSpecial).length;
  const entries: BarEntry[] = [];
  if (specials > 0) entries.push({ key: 'special', name: '', count: specials });
  entries.push({ key: 'all', name: '' });
  for (const category of categories) entries.push({ key: category.id, name: category.name });
  return entries;
}

/**
 * The selection a screen can really show: "special" falls back to all items
 * once the last special is taken off, as its bar entry is gone then.
 */
export function shownCategory(entries: BarEntry[], current: CategoryKey): CategoryKey {
  return entries.some((entry) => entry.key === current) ? current : 'all';
}

/** The next or previous bar entry, wrapping around at both ends. */
export function stepCategory(entries: BarEntry[], current: CategoryKey, delta: 1 | -1): CategoryKey {
  if (entries.length === 0) return 'all';
  const at = entries.findIndex((entry) => entry.key === current);
  const from = at < 0 ? (delta > 0 ? -1 : 0) : at;
  return entries[(from + delta + entries.length) % entries.length].key;
}

const kRowSlack = 4;

/** Tiles in the first row: those sharing the first tile's top edge; at least 1. */
export function rowLength(tileTops: number[]): number {
  if (tileTops.length === 0) return 1;
  let count = 0;
  while (count < tileTops.length && Math.abs(tileTops[count] - tileTops[0]) <= kRowSlack) count++;
  return Math.max(1, count);
}

export interface Highlight {
  index: number;
  /** On while the arrow keys drive the highlight. */
  keyboard: boolean;
}

export const kNoHighlight: Highlight = { index: 0, keyboard: false };

/**
 * One arrow step. The first arrow only lights the first tile, unless a search
 * already lights it; after that the highlight moves, stopping at both ends.
 */
export function moveHighlight(current: Highlight, delta: number, count: number, searching: boolean): Highlight {
  if (count === 0) return current;
  if (!current.keyboard && !searching) return { index: 0, keyboard: true };
  const index = Math.min(Math.max(Math.min(current.index, count - 1) + delta, 0), count - 1);
  return { index, keyboard: true };
}

/** The item's add-on groups that offer anything, in the item's order, each with its available add-ons. */
export function itemGroups(item: Item, groups: Map<number, AddonGroup>): AddonGroup[] {
  const out: AddonGroup[] = [];
  for (const id of item.addonGroupIds) {
    const group = groups.get(id);
    if (!group) continue;
    const addons = group.addons.filter((addon) => !!addon.available);
    if (addons.length > 0) out.push({ ...group, addons });
  }
  return out;
}

export type PickerMode = 'plain' | 'variant' | 'addons';

export function pickerMode(item: Item, groups: AddonGroup[], chosen: Variant | null): PickerMode {
  if (item.variants.length === 0 && groups.length === 0) return 'plain';
  if (item.variants.length > 0 && !chosen) return 'variant';
  return 'addons';
}

/** A choice to make before the item can go into the cart: one of its sizes, or add-ons on offer. */
export function needsPicker(item: Item, groups: Map<number, AddonGroup>): boolean {
  return item.variants.length > 1 || itemGroups(item, groups).length > 0;
}

/** The size of an item that has only one: there is nothing to ask. */
export function soleSize(item: Item): Variant | null {
  return item.variants.length === 1 ? item.variants[0] : null;
}

/**
 * A key typed while the item picker is open that the picker has no use for,
 * as the search box takes it later: a character, Enter or Backspace; null for
 * any other key.
 */
export function typedAheadKey(event: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }): string | null {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (event.key === 'Enter' || event.key === 'Backspace' || event.key.length === 1) return event.key;
  return null;
}

/** What the quantity field keeps of a typed text: digits only, at most three. */
export function qtyText(raw: string): string {
  return raw.replace(/\D/g, '').slice(0, 3);
}

/** The field's number; empty is 0. */
export function qtyValue(text: string): number {
  return text === '' ? 0 : clampQty(Number(text), 0);
}

/** Within `min`..999, a whole number. */
export function clampQty(value: number, min: number): number {
  if (!Number.isFinite(value)) return min;
  return Math.min(Math.max(Math.trunc(value), min), kMaxQty);
}

/** Less/More and the keys: never below 1, or below 0 when the item is already in the cart (0 takes it out). */
export function stepQty(value: number, delta: number, inCart: boolean): number {
  return clampQty(value + delta, inCart ? 0 : 1);
}

export function lowestQty(inCart: boolean): number {
  return inCart ? 0 : 1;
}

/** Ticked add-on ids in the order they were ticked. */
export type Ticks = readonly number[];

/** Ticks or unticks; a group already at its maximum gives up its earliest tick. */
export function toggleAddon(ticked: Ticks, group: AddonGroup, addon: AddonChoice): number[] {
  if (ticked.includes(addon.id)) return ticked.filter((id) => id !== addon.id);
  const inGroup = new Set(group.addons.map((a) => a.id));
  let next = [...ticked];
  if (group.maxSelect > 0 && next.filter((id) => inGroup.has(id)).length >= group.maxSelect) {
    const earliest = next.find((id) => inGroup.has(id));
    next = next.filter((id) => id !== earliest);
  }
  next.push(addon.id);
  return next;
}

/**
 * Ticks a group asks for. A minimum the group cannot meet (more than it
 * offers or allows) is held at what can be ticked, or the dish could not be
 * ordered with its add-ons at all.
 */
export function requiredTicks(group: AddonGroup): number {
  let need = Math.max(0, group.minSelect);
  need = Math.min(need, group.addons.length);
  if (group.maxSelect > 0) need = Math.min(need, group.maxSelect);
  return need;
}

export function addonsReady(groups: AddonGroup[], ticked: Ticks): boolean {
  return groups.every(
    (group) => group.addons.filter((addon) => ticked.includes(addon.id)).length >= requiredTicks(group),
  );
}

/** The ticked add-ons as cart lines carry them: in the order of the groups and of their add-ons. */
export function chosenAddons(groups: AddonGroup[], ticked: Ticks): { name: string; price: number }[] {
  return groups.flatMap((group) =>
    group.addons.filter((addon) => ticked.includes(addon.id)).map((addon) => ({ name: addon.name, price: addon.price })),
  );
}

/** The add-ons that digits 1–9 toggle, over all groups together. */
export function numberedAddons(groups: AddonGroup[]): { group: AddonGroup; addon: AddonChoice }[] {
  return groups.flatMap((group) => group.addons.map((addon) => ({ group, addon }))).slice(0, 9);
}

/** The item's line without size, note or add-ons, which the picker sets directly. */
export function plainLine(item: Item, cart: CartLine[]): CartLine | null {
  if (item.variants.length > 0 || item.addonGroupIds.length > 0) return null;
  let found: CartLine | null = null;
  for (const line of cart) {
    if (line.itemId === item.id && line.variantId == null && !line.note && line.addons.length === 0) found = line;
  }
  return found;
}

export function pickerInCartQty(item: Item, cart: CartLine[]): number | null {
  return plainLine(item, cart)?.qty ?? null;
}

/** Units of the item in the cart over all its lines. */
export function cartQty(itemId: number, cart: CartLine[]): number {
  return cart.reduce((sum, line) => (line.itemId === itemId ? sum + line.qty : sum), 0);
}

export function lastCartLine(itemId: number, cart: CartLine[]): CartLine | null {
  for (let i = cart.length - 1; i >= 0; i--) if (cart[i].itemId === itemId) return cart[i];
  return null;
}

/** The price a tile shows before the markup: the cheapest size on offer (any size when none is), or the item price. */
export function tileBasePrice(item: Item): { paise: number; from: boolean } {
  if (item.variants.length === 0) return { paise: item.price, from: false };
  const offered = item.variants.filter((variant) => !!variant.available);
  const pool = offered.length > 0 ? offered : item.variants;
  return { paise: Math.min(...pool.map((variant) => variant.price)), from: true };
}
