// @vitest-environment jsdom
import { getByRole, getByText, queryAllByRole } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { makeOrder } from '../../shared/fixtures';
import { NavigationContext, type View } from '../../shared/navigation';
import type { Level } from '../../shared/permissions';
import type { Customer, Due, User } from '../../shared/records';
import { SessionContext, type Session } from '../../shared/session';
import { domRoot, jsonResponse, settle, stubCommands, testSession, typeInto, type CommandArgs } from '../../shared/testing';
import { button, choice, clickAndSettle, field as labelled, isOff, maybeButton, region, tab } from '../../shared/testQueries';
import { CustomersScreen } from './CustomersScreen';

const cashier: User = { id: 4, name: 'Ravi', role: 'cashier', active: 1, permissions: '' };
let customers: Customer[];
let moreCustomers: number;
let dues: Due[];
let calls: Array<[string, CommandArgs]>;
let refuseReceive: boolean;
let navigated: View[];
/** A list whose answer waits until `release` is called. */
let held: { command: string; promise: Promise<void> } | null;
let release: () => void;
const dom = domRoot();

beforeEach(() => {
  customers = [
    { id: 7, phone: '9876500042', name: '', address: '', notes: '', createdAt: '', visits: 2, spent: 54600, lastVisit: null, due: 54600, points: 50 },
  ];
  moreCustomers = 0;
  dues = [
    { id: 31, billNo: 'LM000001', total: 54600, creditPaid: 0, due: 54600, settledAt: null, customerId: 7, customerName: '', customerPhone: '9876500042' },
  ];
  calls = [];
  refuseReceive = false;
  navigated = [];
  held = null;
  stubCommands(async (command, args) => {
    calls.push([command, args]);
    if (held?.command === command) await held.promise;
    if (command === 'list_customers') return { rows: customers, more: moreCustomers };
    if (command === 'list_dues') return dues;
    if (command === 'get_settings') return { loyalty_enabled: '1' };
    if (command === 'receive_due' && refuseReceive) return jsonResponse({ error: 'The database is busy. Try again.' }, 500);
    if (command === 'adjust_points') return 30;
    if (command === 'customer_orders')
      return [
        { id: 31, billNo: 'LM000001', orderType: 'dine_in', status: 'paid', total: 54600, paymentMode: 'cash', isCredit: 1, creditPaid: 0, createdAt: '2025-01-10 19:00:00' },
        { id: 35, billNo: null, orderType: 'takeaway', status: 'running', total: 12000, paymentMode: null, isCredit: 0, creditPaid: 0, createdAt: '2025-01-11 13:00:00' },
      ];
    if (command === 'get_order')
      return args.id === 31
        ? makeOrder({ id: 31, status: 'paid', billNo: 'LM000001', total: 54600 })
        : makeOrder({ id: 35, status: 'running', orderType: 'takeaway', tableId: null, tableName: null, billNo: null });
    return [];
  });
});

const doc = () => dom.container.ownerDocument;
const dialogs = () => queryAllByRole(doc().body, 'dialog');
const field = (box: HTMLElement, label: string) => labelled<HTMLInputElement & HTMLSelectElement>(label, box);
const sent = (command: string) => calls.filter(([c]) => c === command).map(([, args]) => args);
const waitForSearch = () => act(async () => new Promise((resolve) => setTimeout(resolve, 250)));

async function mount(session: Session) {
  await dom.render(
    <SessionContext.Provider value={session}>
      <NavigationContext.Provider value={{ navigate: (view) => navigated.push(view), lockScreen: () => {} }}>
        <EventHubProvider>
          <CustomersScreen />
        </EventHubProvider>
      </NavigationContext.Provider>
    </SessionContext.Provider>,
  );
  await waitForSearch();
  await settle();
}

describe('the customers screen', () => {
  it('typing a number asks the program once, after the last key', async () => {
    await mount(testSession(cashier));
    calls = [];
    const search = getByRole<HTMLInputElement>(doc().body, 'searchbox', { name: 'Search name or mobile…' });
    for (const text of ['9', '98', '987']) await typeInto(search, text);
    expect(sent('list_customers')).toEqual([]);
    await waitForSearch();
    expect(sent('list_customers')).toEqual([{ query: '987', limit: 500 }]);
    expect(sent('list_dues')).toHaveLength(1);
  });

  it('a book longer than the list says how many more customers the search finds', async () => {
    moreCustomers = 1240;
    await mount(testSession(cashier));
    expect(getByText(doc().body, 'and 1240 more customers: search by name or mobile to find them').getAttribute('role')).toBe('status');
    expect(tab('Customers').textContent).toContain('1241');
  });

  it("the WhatsApp button of a row opens that customer's card at the message, and only that", async () => {
    await mount(testSession(cashier));
    await clickAndSettle(button('WhatsApp 9876500042'));
    await act(async () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
    expect(dialogs()).toHaveLength(1);
    expect(doc().activeElement).toBe(getByRole(dialogs()[0], 'textbox', { name: 'WhatsApp message' }));
  });

  it('a points correction goes ahead only with an approval, which the program audits with the change', async () => {
    const approval = { userId: 1, approverPin: '3333' };
    let approved = false;
    const approveThen = vi.fn<Session['approveThen']>(async (_key, act) => (approved ? act(approval) : false));
    await mount(testSession(cashier, { approveThen, level: (): Level => 'approval' }));
    await clickAndSettle(button('9876500042'));
    const card = dialogs()[0];
    expect(getByRole(card, 'heading', { level: 2 }).textContent).toBe('9876500042');
    await clickAndSettle(button('Adjust', card));
    const box = dialogs()[1];
    await clickAndSettle(choice('Remove points', box));
    await typeInto(field(box, 'Points'), '20');
    await typeInto(field(box, 'Reason'), ' Wrong bill ');
    await clickAndSettle(button('Save', box));
    expect(approveThen).toHaveBeenCalledWith('discount', expect.any(Function));
    expect(sent('adjust_points')).toEqual([]);
    expect(dialogs()).toHaveLength(2);

    approved = true;
    await clickAndSettle(button('Save', box));
    expect(sent('adjust_points')).toEqual([{ customerId: 7, points: -20, note: 'Wrong bill', approval }]);
    expect(sent('log_audit')).toEqual([]);
    expect(dialogs()).toHaveLength(1);
    expect(dialogs()[0].textContent).toContain('★ 30');
  });

  it('an order of the history opens its detail, by click or by key, and the detail can take it to billing', async () => {
    await mount(testSession(cashier));
    await clickAndSettle(button('9876500042'));
    const history = () => queryAllByRole(region('Order history', dialogs()[0]), 'row').slice(1);
    expect(history().map((row) => row.tabIndex)).toEqual([0, 0]);

    await clickAndSettle(history()[0]);
    expect(sent('get_order')).toEqual([{ id: 31 }]);
    expect(getByRole(dialogs()[1], 'heading', { level: 2 }).textContent).toBe('Order #31 · LM000001');
    await clickAndSettle(button('Close', dialogs()[1]));
    expect(dialogs()).toHaveLength(1);

    for (const key of ['Enter', ' ']) {
      await act(async () => history()[1].dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
      await settle();
      expect(getByRole(dialogs()[1], 'heading', { level: 2 }).textContent).toBe('Order #35');
      await clickAndSettle(button('Close', dialogs()[1]));
    }
    await act(async () => history()[1].dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await settle();
    await clickAndSettle(button('Open in billing', dialogs()[1]));
    expect(navigated).toEqual([{ page: 'billing', orderType: 'takeaway', orderId: 35, tableId: undefined, tableName: undefined }]);
  });

  it('a user denied discounts sees the points but cannot adjust them', async () => {
    await mount(testSession(cashier, { level: (key): Level => (key === 'discount' ? 'deny' : 'allow') }));
    await clickAndSettle(button('9876500042'));
    expect(dialogs()[0].textContent).toContain('★ 50');
    expect(maybeButton('Adjust', dialogs()[0])).toBeNull();
  });

  it('more than is due cannot be received, and a refused receive leaves the due as it was', async () => {
    await mount(testSession(cashier));
    // A tab is named by its label; its count is read as its description.
    expect(tab('Credit dues').textContent).toBe('Credit dues1');
    await clickAndSettle(tab('Credit dues'));
    await clickAndSettle(button('Receive LM000001'));
    const box = dialogs()[0];
    const amount = field(box, 'Amount (₹)');
    expect(amount.value).toBe('546');
    await typeInto(amount, '546.01');
    expect(isOff(button('Receive ₹546.01', box))).toBe(true);
    await typeInto(amount, '100');
    refuseReceive = true;
    calls = [];
    await clickAndSettle(button('Receive ₹100.00', box));
    expect(sent('receive_due')).toEqual([{ orderId: 31, mode: 'cash', amount: 10000 }]);
    expect(dialogs()).toHaveLength(1);
    expect(sent('list_dues')).toEqual([]);
    expect(doc().body.textContent).toContain('Total outstanding: ₹546.00');
  });

  it.each([
    ['a saved customer', 'list_customers', async () => {
      await clickAndSettle(button('9876500042'));
      await typeInto(field(dialogs()[0], 'Name'), 'Asha');
      await clickAndSettle(button('Save', dialogs()[0]));
    }, 0],
    ['a received payment', 'list_dues', async () => {
      await clickAndSettle(tab('Credit dues'));
      await clickAndSettle(button('Receive LM000001'));
      await clickAndSettle(button('Receive ₹546.00', dialogs()[0]));
    }, 0],
    ['a points correction', 'loyalty_history', async () => {
      await clickAndSettle(button('9876500042'));
      await clickAndSettle(button('Adjust', dialogs()[0]));
      await typeInto(field(dialogs()[1], 'Points'), '20');
      await clickAndSettle(button('Save', dialogs()[1]));
    }, 1],
  ] as const)('%s closes its dialog once the list shows it, not before', async (_, list, save, left) => {
    await mount(testSession(cashier));
    held = { command: list, promise: new Promise<void>((done) => (release = done)) };
    await save();
    expect(dialogs()).toHaveLength(left + 1);
    await act(async () => release());
    await settle();
    expect(dialogs()).toHaveLength(left);
  });
});
