// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { makeOrder } from '../../shared/fixtures';
import type { View } from '../../shared/navigation';
import { domRoot, settle, stubCommands, testSession, typeInto, type CommandArgs } from '../../shared/testing';
import { SessionContext } from '../../shared/session';
import { SearchDialog } from './SearchDialog';
import type { SearchHit, User } from '../../shared/records';

const cashier: User = { id: 4, name: 'Ravi', role: 'cashier', active: 1, permissions: '' };
const hits: SearchHit[] = [
  { kind: 'table', id: 21, title: 'Table T3', subtitle: 'Running · ₹420' },
  { kind: 'bill', id: 17, title: 'Bill #LM000017', subtitle: 'paid · ₹546' },
  { kind: 'customer', id: 7, title: 'Asha', subtitle: '9876500042' },
  { kind: 'item', id: 3, title: 'Paneer Tikka', subtitle: 'Starters · ₹180' },
];
let calls: Array<[string, CommandArgs]>;
let navigated: View[];
let closed: number;
const dom = domRoot();

beforeEach(() => {
  calls = [];
  navigated = [];
  closed = 0;
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'quick_search') return hits;
    if (command === 'get_order') {
      const id = args.id as number;
      return id === 21
        ? makeOrder({ id, status: 'running', tableName: 'T3', billNo: null })
        : makeOrder({ id, status: 'paid', billNo: 'LM000017' });
    }
    return [];
  });
});

const doc = () => dom.container.ownerDocument;
const dialog = () => doc().querySelector<HTMLElement>('[role="dialog"]');
const press = async (key: string) => {
  const field = doc().querySelector<HTMLInputElement>('[role="combobox"]')!;
  await act(async () => field.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
  await settle();
};

async function searchFor(text: string, seen: (page: string) => boolean = () => true) {
  await dom.render(
    <SessionContext.Provider value={testSession(cashier, { canSee: seen })}>
      <EventHubProvider>
        <SearchDialog onClose={() => closed++} navigate={(view) => navigated.push(view)} />
      </EventHubProvider>
    </SessionContext.Provider>,
  );
  await typeInto(doc().querySelector<HTMLInputElement>('[role="combobox"]')!, text);
  await act(async () => new Promise((resolve) => setTimeout(resolve, 200)));
  await settle();
}

describe('opening a search hit', () => {
  it.each([
    ['a running table', 0, 'Order #21'],
    ['a bill', 1, 'Order #17 · LM000017'],
  ])('%s shows its order detail in the search’s place', async (_, downs, title) => {
    await searchFor('T');
    for (let i = 0; i < downs; i++) await press('ArrowDown');
    await press('Enter');
    expect(calls.filter(([c]) => c === 'get_order').map(([, a]) => a)).toEqual([{ id: hits[downs].id }]);
    expect(dialog()?.querySelector('h2')?.textContent).toBe(title);
    expect(doc().querySelector('[role="combobox"]')).toBeNull();
    expect([closed, navigated]).toEqual([0, []]);
  });

  it('leaving the order detail for billing closes the search first', async () => {
    await searchFor('T3');
    await press('Enter');
    const open = [...dialog()!.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Open in billing')!;
    await act(async () => open.click());
    expect(closed).toBe(1);
    expect(navigated).toEqual([{ page: 'billing', orderType: 'dine_in', orderId: 21, tableId: 3, tableName: 'T3' }]);
  });

  it.each([
    ['a bill the user may not see the orders of', 1, (page: string) => page !== 'orders', []],
    ['a customer', 2, () => true, [{ page: 'customers' }]],
    ['a customer the user may not see', 2, (page: string) => page !== 'customers', []],
    ['a dish', 3, () => true, [{ page: 'menu' }]],
    ['a dish the user may not see the menu of', 3, (page: string) => page !== 'menu', []],
  ])('%s closes the search and goes where it may', async (_, downs, seen, want) => {
    await searchFor('a', seen);
    for (let i = 0; i < downs; i++) await press('ArrowDown');
    await press('Enter');
    expect(closed).toBe(1);
    expect(navigated).toEqual(want);
    expect(calls.some(([c]) => c === 'get_order')).toBe(false);
  });
});

describe('the search frame', () => {
  it('keeps Tab inside, closes once on Escape and gives the focus back to where it was', async () => {
    const before = doc().createElement('button');
    before.textContent = 'Search (Ctrl+K)';
    doc().body.append(before);
    before.focus();
    // jsdom draws nothing: every element counts as drawn here.
    const drawn = vi.spyOn(Element.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    try {
      await searchFor('T');
      const field = doc().querySelector<HTMLInputElement>('[role="combobox"]')!;
      expect(doc().activeElement).toBe(field);
      for (const shiftKey of [false, true]) {
        before.focus();
        await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true })));
        expect(doc().activeElement).toBe(field);
      }
      await press('Escape');
      expect(closed).toBe(1);
      await dom.unmount();
      expect(doc().activeElement).toBe(before);
    } finally {
      drawn.mockRestore();
      before.remove();
    }
  });
});
