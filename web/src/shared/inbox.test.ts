import { describe, expect, it } from 'vitest';
import { entryFromKot, entryFromOrder, kInboxSize, mergeInbox, type InboxEntry } from './inbox';

const order = (orderId: number) =>
  entryFromOrder({ orderId, orderType: 'dine_in', tableName: `T${orderId}`, total: 1000, waiterName: 'Ravi' });
const kot = (orderId: number, kotNo: number, waiterName: string | null = 'Ravi') =>
  entryFromKot({ orderId, kotNo, orderType: 'dine_in', tableName: null, waiterName }, 'Captain');

describe('waiter-phone inbox', () => {
  it('keeps one entry per order with the latest KOT number', () => {
    let inbox: InboxEntry[] = [];
    inbox = mergeInbox(inbox, kot(1, 10), 1);
    inbox = mergeInbox(inbox, kot(1, 11), 2);
    expect(inbox).toHaveLength(1);
    expect(inbox[0].kotNo).toBe(11);
    // A later order event has no KOT number of its own: the earlier one stays.
    inbox = mergeInbox(inbox, order(1), 3);
    expect(inbox).toEqual([
      { orderId: 1, orderType: 'dine_in', tableName: 'T1', waiterName: 'Ravi', kotNo: 11, total: 1000, at: 3, read: false },
    ]);
  });

  it('puts the newest first and drops the oldest beyond twenty', () => {
    let inbox: InboxEntry[] = [];
    for (let id = 1; id <= kInboxSize + 1; id++) inbox = mergeInbox(inbox, order(id), id);
    expect(inbox).toHaveLength(kInboxSize);
    expect(inbox[0].orderId).toBe(21);
    expect(inbox.some((e) => e.orderId === 1)).toBe(false);
    // Refreshing an old order brings it to the front without losing another.
    inbox = mergeInbox(inbox, kot(5, 3), 99);
    expect(inbox.map((e) => e.orderId).slice(0, 2)).toEqual([5, 21]);
    expect(inbox).toHaveLength(kInboxSize);
  });

  it('a refreshed entry is unread again', () => {
    const inbox = mergeInbox([{ ...order(1), at: 1, read: true }], kot(1, 2), 5);
    expect(inbox[0].read).toBe(false);
    expect(inbox[0].at).toBe(5);
  });

  it('names the captain when the ticket has no waiter', () => {
    expect(kot(1, 1, null).waiterName).toBe('Captain');
    expect(kot(1, 1, '').waiterName).toBe('Captain');
  });
});
