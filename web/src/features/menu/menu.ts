// The rules of the Menu screen: which items a filter lists, how a price reads,
// and what the category and item dialogs may store.
import type { Values } from '../../shared/i18n/translate';
import { charCount, hasControl, hasVisible, kMaxCategoryChars, kMaxHsnChars, kMaxNameChars, kMaxShortCodeChars } from '../../shared/menuRules';
import { formatMoney, toPaise } from '../../shared/money';
import { isOn } from '../../shared/orders';
import type { Category, Item, NewItem, NewOr, Variant } from '../../shared/records';

/** "all", or the id of the category shown. */
export type CategoryFilter = 'all' | number;

/** Why Save is off, in English with its placeholders' values; the dialog translates it. */
export interface Problem {
  text: string;
  values?: Values;
}

/** What Save stores, or why it can't yet. */
export type Check<Row> = { row: Row } | { problem: Problem };

/** What breaks the program's rule for one text as it will be sent: too long, or a control character in it. */
function textProblem(text: string, max: number, tooLong: string, control: string, values: Values = {}): Problem | null {
  const count = charCount(text);
  if (count > max) return { text: tooLong, values: { ...values, n: max, count } };
  if (hasControl(text)) return { text: control, values };
  return null;
}

/** Items of the filter whose name or short code holds the typed text, in the program's order. */
export function listedItems(items: readonly Item[], filter: CategoryFilter, search: string): Item[] {
  const needle = search.trim().toLowerCase();
  return items.filter(
    (item) =>
      (filter === 'all' || item.categoryId === filter) &&
      (!needle || item.name.toLowerCase().includes(needle) || item.shortCode.toLowerCase().includes(needle)),
  );
}

export function itemCount(items: readonly Item[], categoryId: number): number {
  return items.filter((item) => item.categoryId === categoryId).length;
}

export interface PriceCell {
  /** "260.00 / 140.00", or "₹260.00" without sizes. */
  price: string;
  /** "Full / Half"; absent without sizes. */
  names?: string;
  /** "Full ₹260.00, Half ₹140.00"; absent without sizes. */
  tooltip?: string;
}

export function priceCell(item: Pick<Item, 'price' | 'variants'>): PriceCell {
  if (item.variants.length === 0) return { price: formatMoney(item.price) };
  return {
    price: item.variants.map((v) => formatMoney(v.price, false)).join(' / '),
    names: item.variants.map((v) => v.name).join(' / '),
    tooltip: item.variants.map((v) => `${v.name} ${formatMoney(v.price)}`).join(', '),
  };
}

/** A typed rupee amount as the field shows it: empty for nothing. */
export function rupeesText(paise: number): string {
  return paise ? String(paise / 100) : '';
}

// ----- categories

export interface CategoryDraft {
  /** 0 for a new category: it is stored without an id. */
  id: number;
  name: string;
  sort: string;
  active: boolean;
  printerId: number | null;
}

/** A new category goes after the others, shown in billing, printed on the main printer. */
export function categoryDraft(category: Category | undefined, categoryCount: number): CategoryDraft {
  return {
    id: category?.id ?? 0,
    name: category?.name ?? '',
    sort: String(category?.sort ?? categoryCount),
    active: category ? isOn(category.active) : true,
    printerId: category?.printerId ?? null,
  };
}

const idOf = (draft: { id: number }) => (draft.id ? { id: draft.id } : {});

function wholeNumber(text: string): number | null {
  const value = Number(text);
  return text.trim() !== '' && Number.isInteger(value) ? value : null;
}

/** The category to store, or why it can't be: a name that shows, within the program's limits, and an order that is a whole number. */
export function checkCategory(draft: CategoryDraft): Check<NewOr<Category>> {
  const name = draft.name.trim();
  const sort = wholeNumber(draft.sort);
  if (!hasVisible(name) || sort === null) {
    return { problem: { text: 'A category needs a name and a whole number as its display order.' } };
  }
  const problem = textProblem(
    name,
    kMaxCategoryChars,
    'A category name may have at most {n} characters; this one has {count}.',
    'The category name has a tab or another hidden character in it: type the name again.',
  );
  if (problem) return { problem };
  return { row: { ...idOf(draft), name, sort, active: draft.active, printerId: draft.printerId } };
}

// ----- items

export interface VariantDraft {
  /** Names the row on the screen only. */
  key: number;
  /** The stored variant's id; absent for a new row. */
  id?: number;
  name: string;
  price: string;
  available: boolean;
}

export interface ItemDraft {
  id: number;
  categoryId: number | null;
  name: string;
  shortCode: string;
  price: string;
  taxRate: number;
  isVeg: boolean;
  available: boolean;
  sort: string;
  hsn: string;
  sized: boolean;
  variants: VariantDraft[];
  addonGroupIds: number[];
  isSpecial: boolean;
}

let nextKey = 1;
const rowKey = () => nextKey++;

function variantDraft(variant: Partial<Variant> & { name: string }): VariantDraft {
  return {
    key: rowKey(),
    ...(variant.id ? { id: variant.id } : {}),
    name: variant.name,
    price: rupeesText(variant.price ?? 0),
    available: variant.available === undefined ? true : isOn(variant.available),
  };
}

/** A new item goes into the category shown, or the first one while all are shown. */
export function itemDraft(item: Item | undefined, filter: CategoryFilter, categories: readonly Category[]): ItemDraft {
  return {
    id: item?.id ?? 0,
    categoryId: item ? item.categoryId : filter === 'all' ? (categories[0]?.id ?? null) : filter,
    name: item?.name ?? '',
    shortCode: item?.shortCode ?? '',
    price: rupeesText(item?.price ?? 0),
    taxRate: item?.taxRate ?? 5,
    isVeg: item ? isOn(item.isVeg) : true,
    available: item ? isOn(item.available) : true,
    sort: String(item?.sort ?? 0),
    hsn: item?.hsn ?? '',
    sized: (item?.variants.length ?? 0) > 0,
    variants: (item?.variants ?? []).map(variantDraft),
    addonGroupIds: [...(item?.addonGroupIds ?? [])],
    isSpecial: item?.isSpecial ?? false,
  };
}

export function newVariant(name = ''): VariantDraft {
  return variantDraft({ name });
}

/** Sizes switched on: an empty list starts as Half (to be priced) and Full at the single price. */
export function switchSizes(draft: ItemDraft, on: boolean): ItemDraft {
  if (!on || draft.variants.length > 0) return { ...draft, sized: on };
  const full = { ...newVariant('Full'), price: draft.price };
  return { ...draft, sized: true, variants: [newVariant('Half'), full] };
}

export const quickVariantNames = ['Half', 'Full', 'Small', 'Medium', 'Large', '500 ml', '1 Ltr', '2 Ltr'] as const;

const sameName = (name: string) => name.trim().toLowerCase();

/** The quick names not yet used by a row. */
export function quickChips(rows: readonly VariantDraft[]): string[] {
  const used = new Set(rows.map((row) => sameName(row.name)));
  return quickVariantNames.filter((name) => !used.has(sameName(name)));
}

function priceAboveZero(text: string): boolean {
  const value = Number(text);
  return text.trim() !== '' && Number.isFinite(value) && toPaise(value) > 0;
}

/** At least one row, each named and priced above 0, no two names alike in letter case or blanks. */
export function variantsValid(rows: readonly VariantDraft[]): boolean {
  if (rows.length === 0) return false;
  const names = rows.map((row) => sameName(row.name));
  return (
    rows.every((row) => hasVisible(row.name.trim()) && priceAboveZero(row.price)) && new Set(names).size === names.length
  );
}

export function toggleId(ids: readonly number[], id: number): number[] {
  return ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id];
}

/** The short code as it is stored: the counter types it in either case. */
const storedShortCode = (draft: ItemDraft) => draft.shortCode.trim().toUpperCase();

const hsnProblem = (hsn: string) =>
  textProblem(
    hsn,
    kMaxHsnChars,
    'An HSN / SAC code may have at most {n} characters; this one has {count}.',
    'The HSN / SAC code has a tab or another hidden character in it: type the code again.',
  );

/** True for an HSN code the program would refuse: too long, or with a control character in it. */
export const hsnBreaksRule = (hsn: string): boolean => hsnProblem(hsn) !== null;

/** The first text of the item that breaks the program's rule, as it will be sent, in the order the form is filled. */
function itemTextProblem(draft: ItemDraft): Problem | null {
  const sizeNames = draft.sized ? draft.variants : [];
  return (
    textProblem(
      draft.name.trim(),
      kMaxNameChars,
      'An item name may have at most {n} characters; this one has {count}.',
      'The item name has a tab or another hidden character in it: type the name again.',
    ) ??
    textProblem(
      storedShortCode(draft),
      kMaxShortCodeChars,
      'A short code may have at most {n} characters; this one has {count}.',
      'The short code has a tab or another hidden character in it: type the code again.',
    ) ??
    hsnProblem(draft.hsn) ??
    sizeNames
      .map((row, index) =>
        textProblem(
          row.name.trim(),
          kMaxNameChars,
          'The name of variant {v} may have at most {n} characters; this one has {count}.',
          'The name of variant {v} has a tab or another hidden character in it: type the name again.',
          { v: index + 1 },
        ),
      )
      .find((problem) => problem !== null) ??
    null
  );
}

/**
 * The item to store, or why it can't be: sizes that are not valid, no name
 * (or one of hidden marks alone), no category, a text beyond the program's
 * limits, or no price above 0. An item with sizes costs its smallest size;
 * without sizes its stored sizes are removed.
 */
export function checkItem(draft: ItemDraft): Check<NewItem> {
  if (draft.sized && draft.variants.length > 0 && !variantsValid(draft.variants)) {
    return { problem: { text: 'Each variant needs a unique name and a price.' } };
  }
  const name = draft.name.trim();
  const sort = wholeNumber(draft.sort);
  if (!hasVisible(name) || draft.categoryId === null || sort === null) {
    return { problem: { text: 'An item needs a name, a category and a whole number as its display order.' } };
  }
  const problem = itemTextProblem(draft);
  if (problem) return { problem };
  if (draft.sized && draft.variants.length === 0) return { problem: { text: 'Add a variant, or turn variants off.' } };
  if (!draft.sized && !priceAboveZero(draft.price)) return { problem: { text: 'The price must be above 0.' } };
  // A new size goes without an id: the program updates any size named by one.
  const variants: NewOr<Variant>[] = draft.sized
    ? draft.variants.map((row, position) => ({
        ...(row.id ? { id: row.id } : {}),
        name: row.name.trim(),
        price: toPaise(row.price),
        sort: position,
        available: row.available,
      }))
    : [];
  return {
    row: {
      ...idOf(draft),
      categoryId: draft.categoryId,
      name,
      shortCode: storedShortCode(draft),
      price: draft.sized ? Math.min(...variants.map((v) => v.price)) : toPaise(draft.price),
      taxRate: draft.taxRate,
      isVeg: draft.isVeg,
      available: draft.available,
      sort,
      hsn: draft.hsn,
      variants,
      addonGroupIds: draft.addonGroupIds,
      isSpecial: draft.isSpecial,
    },
  };
}

export const gstRates = [0, 5, 12, 18, 28] as const;

/**
 * The QR-menu notice: `stale` when the published menu is behind; the prompt
 * opens after a change made here (never on the first load), and once the user
 * says "Later" only the banner shows until the screen is left.
 */
export interface QrNotice {
  stale: boolean;
  open: boolean;
  dismissed: boolean;
  firstLoad: boolean;
  busy: boolean;
}

export const initialQrNotice: QrNotice = { stale: false, open: false, dismissed: false, firstLoad: true, busy: false };

export type QrNoticeEvent =
  | { type: 'loaded'; stale: boolean }
  | { type: 'dismissed' }
  | { type: 'publishing' }
  | { type: 'published' }
  | { type: 'failed' };

export function qrNoticeReducer(state: QrNotice, event: QrNoticeEvent): QrNotice {
  switch (event.type) {
    case 'loaded':
      if (state.firstLoad) return { ...state, stale: event.stale, firstLoad: false };
      return { ...state, stale: event.stale, open: event.stale && (state.open || !state.dismissed) };
    case 'dismissed':
      return { ...state, open: false, dismissed: true };
    case 'publishing':
      return { ...state, busy: true };
    case 'published':
      return { ...state, busy: false, stale: false, open: false };
    case 'failed':
      return { ...state, busy: false };
  }
}
