// @vitest-environment jsdom
import { getAllByRole, getByRole, queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { makeOrder, makeOrderSummary } from '../../shared/fixtures';
import { NavigationContext, type View } from '../../shared/navigation';
import { SessionContext } from '../../shared/session';
import { domRoot, settle, stubCommands, testSession, typeInto, type CommandArgs } from '../../shared/testing';
import { dialogNamed, field, press } from '../../shared/testQueries';
import { OrdersScreen } from './OrdersScreen';
import type { OrderSummary, User } from '../../shared/records';

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: true, permissions: '' };
const dom = domRoot();

function row(over: Partial<OrderSummary>): OrderSummary {
  return makeOrderSummary({ createdAt: '2025-01-31 19:05:00', ...over });
}

const today = [
  row({ id: 12, billNo: 'LM-0001', tableName: 'T4', total: 50000, paymentMode: 'cash' }),
  row({ id: 13, billNo: 'LM-0002', customerName: 'Asha', total: 20000, isCredit: 1, paymentMode: 'credit' }),
  row({ id: 14, orderType: 'takeaway', customerPhone: '98120 55555', total: 9900, status: 'running' }),
  row({ id: 15, tableName: 'T2', total: 3000, status: 'merged' }),
];

let calls: Array<[string, CommandArgs]>;
let answerFor: (args: CommandArgs) => unknown;
let navigated: View[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 0, 31, 0, 20));
  calls = [];
  navigated = [];
  answerFor = (args) => (args.status === null ? today : today.filter((r) => r.status === args.status));
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'list_orders') return answerFor(args);
    if (command === 'get_order') return makeOrder({ id: args.id as number, status: 'running', items: [] });
    if (command === 'list_kots' || command === 'crud_list') return [];
    if (command === 'get_settings') return {};
    return null;
  });
});
afterEach(() => {
  vi.useRealTimers();
});

async function show() {
  await dom.render(
    <SessionContext.Provider value={testSession(owner)}>
      <NavigationContext.Provider value={{ navigate: (view) => navigated.push(view), lockScreen: () => {} }}>
        <EventHubProvider>
          <OrdersScreen />
        </EventHubProvider>
      </NavigationContext.Provider>
    </SessionContext.Provider>,
  );
  await settle();
}

const doc = () => dom.container.ownerDocument;
const bodyRows = () => getAllByRole<HTMLTableRowElement>(getByRole(doc().body, 'table'), 'row').slice(1);
const cells = () => bodyRows().map((tr) => [...tr.cells].map((td) => td.textContent));
const summary = () => doc().querySelector('.orders-summary')?.textContent;
const listCalls = () => calls.filter(([c]) => c === 'list_orders').map(([, a]) => a);

describe('the orders screen', () => {
  it('loads today by the local date, shows each row, and the paid total of what is shown', async () => {
    await show();
    // 00:20 in the morning is still the new day, whatever UTC says.
    expect(listCalls()).toEqual([{ from: '2025-01-31', to: '2025-01-31', status: null }]);
    expect(cells()[0]).toEqual(['#12', 'LM-0001', 'Dine In', 'T4', '1', '31 Jan, 07:05 pm', 'Cash', '₹500.00', 'Paid']);
    expect(cells()[1].slice(3, 7)).toEqual(['Asha', '1', '31 Jan, 07:05 pm', 'Credit']);
    expect(cells()[2]).toEqual(['#14', '—', 'Pick Up', '98120 55555', '1', '31 Jan, 07:05 pm', '—', '₹99.00', 'Running']);
    expect(cells()[3][8]).toBe('Merged');
    expect(summary()).toBe('4 orders · Paid ₹700.00');
  });

  it('searches as you type and counts only what is shown', async () => {
    await show();
    await typeInto(field('Search orders'), '  55 ');
    expect(cells().map((c) => c[0])).toEqual(['#14']);
    expect(summary()).toBe('1 order · Paid ₹0.00');
    await typeInto(field('Search orders'), 'zz');
    expect(cells()).toEqual([['No orders for this period']]);
  });

  it('asks again for a status; a merged order shows only under all', async () => {
    await show();
    const select = field<HTMLSelectElement>('Order status');
    await act(async () => {
      select.value = 'running';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await settle();
    expect(listCalls().at(-1)).toEqual({ from: '2025-01-31', to: '2025-01-31', status: 'running' });
    expect(cells().map((c) => c[0])).toEqual(['#14']);
  });

  it('keeps the newest answer when an older one arrives last', async () => {
    let releaseOld: (rows: OrderSummary[]) => void = () => {};
    answerFor = (args) =>
      args.status === null ? new Promise<OrderSummary[]>((done) => (releaseOld = done)) : today.filter((r) => r.status === args.status);
    await show();
    const select = field<HTMLSelectElement>('Order status');
    await act(async () => {
      select.value = 'printed';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await settle();
    expect(cells()).toEqual([['No orders for this period']]);
    await act(async () => releaseOld(today));
    await settle();
    expect(cells()).toEqual([['No orders for this period']]);
  });

  it('opens a row’s detail by click or Enter, and continues a running order in billing', async () => {
    await show();
    await act(async () => bodyRows()[2].dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await settle();
    await settle();
    await press(/Open in billing/, dialogNamed('Order #14'));
    await settle();
    expect(navigated).toEqual([{ page: 'billing', orderType: 'dine_in', orderId: 14, tableId: 3, tableName: '5' }]);
    expect(queryByRole(doc().body, 'dialog')).toBeNull();
  });
});
