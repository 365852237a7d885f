// The dishes a billing screen could not save because another window or device
// settled, cancelled or merged the bill first. The screen leaves such a bill
// at once; what it had added waits here, named dish by dish, until the
// cashier has put it on a new bill and dismisses it. The list is kept in the
// page's own storage, so a reload or a restart of the window still shows it,
// and every window of the page reads the same list.
import { addonText, lineLabel, orderTypes } from '../../shared/orders';
import { unsavedDishes, type UnsavedDish } from './model';
import type { CartLine } from './types';
import type { Order, OrderType } from '../../shared/records';

export const kUnsavedKey = 'lv_unsaved_dishes';
/** The notices kept at most, the newest first: each waits on the cashier, and a forgotten one must not grow the storage. */
export const kMaxUnsavedNotices = 20;

export interface UnsavedNotice {
  /** The bill that was closed; a later notice for the same bill takes its place. */
  orderId: number;
  orderType: OrderType;
  tableName: string | null;
  /** How it was closed, as the program says: `paid`, `cancelled` or `merged`. */
  status: string;
  dishes: UnsavedDish[];
}

/** The notice for a cart whose bill was closed elsewhere, or null when the cart added nothing to it. */
export function unsavedNotice(loaded: Order | null, cart: readonly CartLine[], closed: Order): UnsavedNotice | null {
  const dishes = unsavedDishes(loaded, cart);
  if (dishes.length === 0) return null;
  return { orderId: closed.id, orderType: closed.orderType, tableName: closed.tableName ?? null, status: closed.status, dishes };
}

/** "2 × Chicken Biryani (Full) +Raita · less spicy": a dish as the cashier enters it again. */
export function dishText(dish: UnsavedDish): string {
  const addons = dish.addons.length > 0 ? ` ${addonText(dish.addons)}` : '';
  const note = dish.note ? ` · ${dish.note}` : '';
  return `${dish.qty} × ${lineLabel(dish)}${addons}${note}`;
}

/** The list with `notice` first, in place of an older one for its bill, cut to the newest kMaxUnsavedNotices. */
export function withNotice(list: readonly UnsavedNotice[], notice: UnsavedNotice): UnsavedNotice[] {
  return [notice, ...list.filter((kept) => kept.orderId !== notice.orderId)].slice(0, kMaxUnsavedNotices);
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isOrderType = (value: unknown): value is OrderType => (orderTypes as readonly unknown[]).includes(value);

function dishFrom(value: unknown): UnsavedDish | null {
  if (typeof value !== 'object' || value === null) return null;
  const dish = value as Record<string, unknown>;
  if (!isText(dish.name) || !Number.isInteger(dish.qty)) return null;
  const addons = Array.isArray(dish.addons) ? dish.addons : [];
  return {
    name: dish.name,
    variantName: isText(dish.variantName) ? dish.variantName : '',
    addons: addons.flatMap((addon: unknown) => {
      const { name, price } = (addon ?? {}) as Record<string, unknown>;
      return isText(name) ? [{ name, price: Number(price) || 0 }] : [];
    }),
    note: isText(dish.note) ? dish.note : '',
    qty: dish.qty as number,
  };
}

/** The notices stored as `text`; whatever is not a notice (another release's, a hand edit) is left out. */
export function noticesFrom(text: string | null): UnsavedNotice[] {
  let stored: unknown;
  try {
    stored = JSON.parse(text ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  return stored
    .flatMap((value: unknown) => {
      if (typeof value !== 'object' || value === null) return [];
      const notice = value as Record<string, unknown>;
      if (!Number.isInteger(notice.orderId) || !isOrderType(notice.orderType) || !isText(notice.status)) return [];
      const dishes = Array.isArray(notice.dishes) ? notice.dishes.map(dishFrom).filter((dish) => dish !== null) : [];
      if (dishes.length === 0) return [];
      return [
        {
          orderId: notice.orderId as number,
          orderType: notice.orderType,
          tableName: isText(notice.tableName) ? notice.tableName : null,
          status: notice.status,
          dishes,
        },
      ];
    })
    .slice(0, kMaxUnsavedNotices);
}

// ----- the list of this page

const listeners = new Set<() => void>();
let readText: string | null | undefined;
let readList: UnsavedNotice[] = [];
/** The list when the storage refused it: never unseen, held in this window. */
let heldHere: UnsavedNotice[] | null = null;

function storedText(): string | null {
  try {
    return localStorage.getItem(kUnsavedKey);
  } catch {
    return null;
  }
}

/** The notices as they stand; the same array until they change. */
export function unsavedNow(): UnsavedNotice[] {
  if (heldHere) return heldHere;
  const text = storedText();
  if (text !== readText) {
    readText = text;
    readList = noticesFrom(text);
  }
  return readList;
}

function store(list: UnsavedNotice[]): void {
  try {
    localStorage.setItem(kUnsavedKey, JSON.stringify(list));
    heldHere = null;
  } catch {
    heldHere = list;
  }
  for (const listener of listeners) listener();
}

export function keepUnsaved(notice: UnsavedNotice): void {
  store(withNotice(unsavedNow(), notice));
}

export function dismissUnsaved(orderId: number): void {
  store(unsavedNow().filter((notice) => notice.orderId !== orderId));
}

/** Calls `listener` whenever the list changes, here or in another window of the page. */
export function subscribeUnsaved(listener: () => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === kUnsavedKey || event.key === null) listener();
  };
  listeners.add(listener);
  window.addEventListener('storage', onStorage);
  return () => {
    listeners.delete(listener);
    window.removeEventListener('storage', onStorage);
  };
}
