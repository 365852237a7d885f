// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeOrder, makeOrderLine } from '../../shared/fixtures';
import { cartFromOrder } from './model';
import { makeCartLine } from './fixtures';
import {
  dishText,
  dismissUnsaved,
  keepUnsaved,
  kMaxUnsavedNotices,
  kUnsavedKey,
  noticesFrom,
  subscribeUnsaved,
  unsavedNotice,
  unsavedNow,
  withNotice,
  type UnsavedNotice,
} from './unsavedNotices';

const notice = (orderId: number, over: Partial<UnsavedNotice> = {}): UnsavedNotice => ({
  orderId,
  orderType: 'dine_in',
  tableName: 'T6',
  status: 'paid',
  dishes: [{ name: 'Gulab Jamun', variantName: '', addons: [], note: '', qty: 1 }],
  ...over,
});

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('a notice of dishes not saved', () => {
  const loaded = makeOrder({ id: 31, tableName: 'T6', items: [makeOrderLine({ id: 1, name: 'Paneer Tikka', qty: 2, kotQty: 2 })] });

  it('names what the cart added, for the bill as it was closed; none when the cart added nothing', () => {
    const jamun = makeCartLine('new-1', { name: 'Gulab Jamun', qty: 1 });
    const closed = { ...loaded, status: 'merged' as const };
    expect(unsavedNotice(loaded, [...cartFromOrder(loaded), jamun], closed)).toEqual({
      orderId: 31,
      orderType: 'dine_in',
      tableName: 'T6',
      status: 'merged',
      dishes: [{ name: 'Gulab Jamun', variantName: '', addons: [], note: '', qty: 1 }],
    });
    expect(unsavedNotice(loaded, cartFromOrder(loaded), closed)).toBeNull();
  });

  it.each([
    ['a plain dish', { name: 'Gulab Jamun', variantName: '', addons: [], note: '', qty: 1 }, '1 × Gulab Jamun'],
    [
      'a size, add-ons and a note',
      {
        name: 'Hyderabadi Chicken Dum Biryani',
        variantName: 'Full',
        addons: [
          { name: 'Raita', price: 3000 },
          { name: 'Salan', price: 2000 },
        ],
        note: 'less spicy',
        qty: 2,
      },
      '2 × Hyderabadi Chicken Dum Biryani (Full) +Raita, +Salan · less spicy',
    ],
  ])('reads %s as the cashier enters it again', (_, dish, want) => {
    expect(dishText(dish)).toBe(want);
  });

  it('takes the place of an older notice for its bill, and keeps the newest ones only', () => {
    const many = Array.from({ length: kMaxUnsavedNotices }, (_, place) => notice(place + 1));
    const again = notice(5, { status: 'cancelled' });
    expect(withNotice(many, again).map((kept) => kept.orderId)).toEqual([5, ...many.map((kept) => kept.orderId).filter((id) => id !== 5)]);
    const newer = withNotice(many, notice(99));
    expect(newer).toHaveLength(kMaxUnsavedNotices);
    expect(newer[0].orderId).toBe(99);
    expect(newer.at(-1)!.orderId).toBe(kMaxUnsavedNotices - 1);
  });

  it.each([
    ['nothing stored', null, []],
    ['not JSON', '{', []],
    ['not a list', '{"orderId":1}', []],
    ['a notice without dishes', JSON.stringify([notice(1, { dishes: [] })]), []],
    ['an unknown order type', JSON.stringify([notice(1, { orderType: 'drive' as never })]), []],
    [
      'a good notice beside a broken dish and a broken notice',
      JSON.stringify([{ ...notice(1), dishes: [{ qty: 2 }, ...notice(1).dishes] }, { orderId: 'x' }]),
      [notice(1)],
    ],
  ])('reads back only notices: %s', (_, text, want) => {
    expect(noticesFrom(text)).toEqual(want);
  });
});

describe('the list of notices', () => {
  it('survives a reload, tells its listeners, and lets a notice go by its bill', () => {
    const told = vi.fn();
    const stop = subscribeUnsaved(told);
    keepUnsaved(notice(31));
    keepUnsaved(notice(32, { tableName: 'T7' }));
    expect(told).toHaveBeenCalledTimes(2);
    expect(noticesFrom(localStorage.getItem(kUnsavedKey)).map((kept) => kept.orderId)).toEqual([32, 31]);
    // The same array while nothing changed: the screens showing it are not drawn again for nothing.
    expect(unsavedNow()).toBe(unsavedNow());

    dismissUnsaved(32);
    expect(unsavedNow().map((kept) => kept.orderId)).toEqual([31]);
    stop();
    dismissUnsaved(31);
    expect(told).toHaveBeenCalledTimes(3);
  });

  it('follows another window of the page', () => {
    const told = vi.fn();
    const stop = subscribeUnsaved(told);
    localStorage.setItem(kUnsavedKey, JSON.stringify([notice(40)]));
    window.dispatchEvent(new StorageEvent('storage', { key: kUnsavedKey }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'lv_support_contact' }));
    expect(told).toHaveBeenCalledTimes(1);
    expect(unsavedNow().map((kept) => kept.orderId)).toEqual([40]);
    stop();
  });

  it('keeps a notice in this window when the storage refuses it', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    keepUnsaved(notice(50));
    expect(unsavedNow().map((kept) => kept.orderId)).toEqual([50]);
    dismissUnsaved(50);
    expect(unsavedNow()).toEqual([]);
  });
});
