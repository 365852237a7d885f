// @vitest-environment jsdom
// A bill another counter window settled, cancelled or merged opens as it
// stands, by every way into a bill the counter has: it says so beside its
// number, and nothing on it can be changed or saved. A bill still running
// opens to be worked on.
import { fireEvent, getAllByRole, screen, within } from '@testing-library/dom';
import { act, useCallback, useMemo, useState } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { BillingScreen } from '../../features/billing/BillingScreen';
import { FloorScreen } from '../../features/floor/FloorScreen';
import { EventHubProvider } from '../../shared/eventHub';
import { makeItem, makeOrder, makeOrderLine, makeTable } from '../../shared/fixtures';
import { GuardContext, NavigationContext, guardHolder, mayLeave, type View } from '../../shared/navigation';
import { OrderDetailDialog } from '../../shared/orderdetail/OrderDetailDialog';
import { orderClosed } from '../../shared/orders';
import { SessionContext } from '../../shared/session';
import { domRoot, KeymapHost, refusal, settle, stubCommands, testSession, typeInto } from '../../shared/testing';
import { button, isOff, press } from '../../shared/testQueries';
import { InboxButton } from './HeaderTools';
import type { Order, OrderStatus, User } from '../../shared/records';

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: true, permissions: '' };
const session = testSession(owner);

// Table T2 at half past eight: Suresh's phone sent dal, two naans and a lassi, ₹390.
const dishes = [
  { id: 1, name: 'Dal Makhani', price: 22000, qty: 1 },
  { id: 2, name: 'Butter Naan', price: 4500, qty: 2 },
  { id: 3, name: 'Sweet Lassi', price: 8000, qty: 1 },
];
const menu = dishes.map(({ id, name, price }) => makeItem(id, name, name.slice(0, 2).toUpperCase(), { price, taxRate: 0 }));
const lines = dishes.map(({ id, name, price, qty }) => makeOrderLine({ id, itemId: id, name, price, taxRate: 0, qty, kotQty: qty }));
const running = makeOrder({
  id: 41,
  tableId: 2,
  tableName: 'T2',
  waiterId: 7,
  waiterName: 'Suresh',
  kotNos: '14',
  items: lines,
  subtotal: 39000,
  total: 39000,
  revision: 3,
});
const closedAs: Record<Exclude<OrderStatus, 'running' | 'printed'>, Order> = {
  paid: { ...running, status: 'paid', billNo: 'LM-0042', payments: [{ mode: 'cash', amount: 39000 }], revision: 5 },
  cancelled: { ...running, status: 'cancelled', cancelReason: 'Guests left', revision: 4 },
  merged: { ...running, status: 'merged', revision: 4 },
};

/** The order as the program holds it now. */
let stored: Order;
let calls: string[];
const dom = domRoot();

// The commands that would change the bill; the program refuses every one on a closed order.
const kChanges = new Set(['save_order', 'settle_order', 'print_bill', 'send_kot', 'cancel_order']);

beforeEach(() => {
  stored = running;
  calls = [];
  stubCommands((command) => {
    calls.push(command);
    if (kChanges.has(command) && orderClosed(stored)) return refusal(`Order is already ${stored.status}.`, 'conflict');
    switch (command) {
      case 'get_settings':
        return { kot_enabled: '1', gst_enabled: '0', service_charge_percent: '0', whatsapp_bill: 'off' };
      case 'list_items':
        return menu;
      case 'list_categories':
        return [{ id: 1, name: 'Main Course', sort: 0, active: 1, printerId: null }];
      case 'list_areas':
        return [{ id: 1, name: 'Ground', sort: 0, markupType: 'flat', markupValue: 0 }];
      // Read by the floor before the other window settled the bill.
      case 'table_status':
        return [makeTable(2, { name: 'T2', orderId: 41, status: 'running', total: 39000, orderCount: 1, waiterName: 'Suresh' })];
      case 'get_order':
        return stored;
      case 'save_order':
        return stored;
      default:
        return [];
    }
  });
});

type Start = 'inbox' | 'floor' | 'detail';

/** The counter's header bell and one screen below it, as the shell shows them: a bill opens in the screen's place. */
function Counter({ start }: { start: Start }) {
  const [guards] = useState(() => {
    const holder = guardHolder();
    holder.showShell();
    return holder;
  });
  const [view, setView] = useState<View>({ page: start === 'detail' ? 'orders' : 'floor' });
  const go = useCallback(async (next: View) => {
    if (await mayLeave(guards)) setView(next);
  }, [guards]);
  const navigation = useMemo(() => ({ navigate: (next: View) => void go(next), lockScreen: () => {} }), [go]);
  let shown;
  if (view.page === 'billing') shown = <BillingScreen key={String(view.orderId)} view={view} />;
  else if (start === 'floor') shown = <FloorScreen />;
  else if (start === 'detail' && view.page === 'orders') shown = <OrderDetailDialog id={41} onClose={() => {}} onOpen={navigation.navigate} />;
  else shown = <p>{view.page}</p>;
  return (
    <GuardContext.Provider value={guards}>
      <NavigationContext.Provider value={navigation}>
        <KeymapHost>
          <InboxButton navigate={navigation.navigate} />
          <main>{shown}</main>
        </KeymapHost>
      </NavigationContext.Provider>
    </GuardContext.Provider>
  );
}

/** Each way into T2's bill: what shows it while it runs, and the press that opens it. */
const routes: Record<string, { start: Start; open: () => Promise<void> }> = {
  'the inbox of waiter-phone orders': {
    start: 'inbox',
    open: async () => {
      await press(/^Orders from waiter phones/);
      await press(/Table T2 · order saved/);
    },
  },
  'a table of the floor read while it ran': { start: 'floor', open: () => press(/^T2 /) },
  'the order detail read while it ran (the Orders screen, the search)': { start: 'detail', open: () => press('Open in billing') },
};

async function openT2(route: string, closed: keyof typeof closedAs | null) {
  const { start, open } = routes[route];
  await dom.render(
    <SessionContext.Provider value={session}>
      <EventHubProvider>
        <Counter start={start} />
      </EventHubProvider>
    </SessionContext.Provider>,
  );
  await settle();
  // Suresh's phone saved the order: the counter's inbox keeps it.
  await act(async () => window.__lumvaroEvent!('lan-order', { orderId: 41, orderType: 'dine_in', tableName: 'T2', total: 39000, waiterName: 'Suresh' }));
  // The other window closes the bill before this one opens it.
  if (closed) stored = closedAs[closed];
  await open();
  await settle();
}

const bill = () => screen.getByRole('complementary');
const quantities = () => dishes.map(({ name }) => screen.getByRole<HTMLInputElement>('textbox', { name: `Quantity of ${name}` }).value);
const total = () => bill().querySelector('.bill-totals-total')?.textContent;
const key = async (name: string) => {
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: name, code: name, bubbles: true, cancelable: true }));
  });
  await settle();
};

describe('a bill closed in another window', () => {
  const labels = { paid: 'Paid', cancelled: 'Cancelled', merged: 'Merged' };
  it.each([
    ['the inbox of waiter-phone orders', 'paid'],
    ['a table of the floor read while it ran', 'paid'],
    ['the order detail read while it ran (the Orders screen, the search)', 'paid'],
    ['the inbox of waiter-phone orders', 'cancelled'],
    ['a table of the floor read while it ran', 'merged'],
  ] as const)('opened from %s when %s shows so, and nothing on it can be changed or saved', async (route, status) => {
    await openT2(route, status);
    expect(within(bill()).getByText(labels[status])).toBeTruthy();
    expect(quantities()).toEqual(['1', '2', '1']);

    // Every control of every line, in the cart and on the menu's tiles, is out of use.
    const name = (words: string) => new RegExp(`^(${dishes.map((dish) => `${words} ${dish.name}`).join('|')})$`);
    const controls = ['One more', 'One less', 'Remove', 'Note for'].flatMap((words) => getAllByRole(document.body, 'button', { name: name(words) }));
    expect(controls.length).toBeGreaterThanOrEqual(dishes.length * 4);
    expect(controls.filter((control) => !isOff(control))).toEqual([]);
    for (const control of [/^Discount/, /^Customer/]) expect(isOff(button(control))).toBe(true);
    expect(screen.getAllByRole('radio').filter((radio) => !isOff(radio))).toEqual([]);

    // Pressed anyway, by mouse, key or typing, they change nothing.
    for (const control of controls) fireEvent.click(control);
    fireEvent.click(screen.getByRole('button', { name: /^Butter Naan/ }));
    const search = screen.getByRole<HTMLInputElement>('textbox', { name: 'Search the menu' });
    fireEvent.keyDown(search, { key: '+' });
    await typeInto(screen.getByRole<HTMLInputElement>('textbox', { name: 'Quantity of Butter Naan' }), '5');
    await typeInto(search, 'dal');
    fireEvent.keyDown(search, { key: 'Enter' });
    await settle();
    expect(quantities()).toEqual(['1', '2', '1']);
    expect(total()).toContain('₹390.00');
    expect(screen.queryByRole('dialog')).toBeNull();

    // No key saves it, and the cashier leaves it without a word from the program.
    for (const name of ['F1', 'F3', 'F4', 'F5']) await key(name);
    await act(async () => button('Back to tables (cart is saved)').click());
    await settle();
    expect(calls.filter((command) => kChanges.has(command))).toEqual([]);
    expect(screen.queryByRole('textbox', { name: 'Search the menu' })).toBeNull();
    expect(document.querySelector('.toast')).toBeNull();
  });

  it.each(Object.keys(routes))('a running bill opened from %s is worked on as ever', async (route) => {
    await openT2(route, null);
    expect(within(bill()).queryByText('Paid')).toBeNull();
    await act(async () => within(bill()).getByRole('button', { name: 'One more Butter Naan' }).click());
    expect(quantities()).toEqual(['1', '3', '1']);
    expect(total()).toContain('₹435.00');
    await act(async () => button('Back to tables (cart is saved)').click());
    await settle();
    expect(calls.filter((command) => kChanges.has(command))).toEqual(['save_order']);
  });
});
