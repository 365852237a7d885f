// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../shared/api';
import { EventHubProvider } from '../../shared/eventHub';
import { LanguageProvider } from '../../shared/i18n/language';
import { GuardContext, NavigationContext, mayLeave, type GuardHolder, type View } from '../../shared/navigation';
import type { Item, Order, OrderLine } from '../../shared/orders';
import { SessionContext, type Session } from '../../shared/session';
import { SettingsProvider } from '../../shared/settings';
import { ToastProvider } from '../../shared/ui/toast';
import { takesCash } from './actions';
import { BillingScreen } from './BillingScreen';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: true, permissions: '' };
const session: Session = {
  user: owner,
  login: async () => {},
  lock: () => {},
  level: () => 'allow',
  canDo: () => true,
  canSee: () => true,
  approve: async () => owner,
};

const settings = {
  kot_enabled: '1',
  gst_enabled: '0',
  service_charge_percent: '0',
  printer_type: 'lan',
  printer_host: '10.0.0.5',
  print_kot: '1',
  whatsapp_bill: 'off',
};

const lassi: Item = {
  id: 9,
  categoryId: 1,
  name: 'Lassi',
  shortCode: 'LS',
  price: 6000,
  taxRate: 0,
  isVeg: 1,
  available: 1,
  sort: 0,
  hsn: '',
  variants: [],
  addonGroupIds: [],
  isSpecial: false,
};

function line(id: number, name: string, qty: number): OrderLine {
  return { id, itemId: id, name, variantId: null, variantName: '', price: 10000, addons: [], taxRate: 0, qty, kotQty: qty, note: '' };
}

function order(over: Partial<Order> = {}): Order {
  const items = over.items ?? [line(1, 'Paneer Tikka', 2)];
  const total = items.reduce((sum, l) => sum + l.price * l.qty, 0);
  return {
    id: 12,
    orderType: 'dine_in',
    tableId: 3,
    tableName: '5',
    areaName: null,
    status: 'running',
    customerName: '',
    customerPhone: '',
    customerAddress: '',
    pax: 0,
    note: '',
    discountType: 'percent',
    discountValue: 0,
    couponCode: '',
    subtotal: total,
    discountAmount: 0,
    serviceCharge: 0,
    taxAmount: 0,
    packingCharge: 0,
    deliveryCharge: 0,
    roundOff: 0,
    total,
    tip: 0,
    isNc: false,
    ncReason: '',
    isCredit: false,
    waiterId: null,
    waiterName: null,
    billNo: null,
    printCount: 0,
    cancelReason: '',
    createdAt: '2025-01-10 19:00:00',
    billedAt: null,
    kotNos: '1',
    loyaltyEarned: 0,
    loyaltyBalance: null,
    items,
    payments: [],
    ...over,
  };
}

let stored: Order;
let calls: Array<{ command: string; args: Record<string, unknown> }>;
let navigated: View[];
let root: Root;
let container: HTMLElement;

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'content-type': 'application/json' } });

function answer(command: string, args: Record<string, unknown>): unknown {
  switch (command) {
    case 'get_settings':
      return settings;
    case 'list_items':
      return [lassi];
    case 'list_categories':
      return [{ id: 1, name: 'Drinks', sort: 0, active: 1, printerId: null }];
    case 'list_areas':
    case 'list_tables':
    case 'list_users':
    case 'crud_list':
    case 'table_orders':
      return [];
    case 'get_order':
      return stored;
    case 'save_order': {
      const input = args.input as { items: Array<Omit<OrderLine, 'id'> & { id?: number }> };
      const items = input.items.map((l, i) => ({ ...l, id: l.id ?? 100 + i }) as OrderLine);
      stored = order({ ...stored, status: 'running', items, total: items.reduce((sum, l) => sum + l.price * l.qty, 0) });
      return stored;
    }
    case 'send_kot':
      return null;
    case 'settle_order':
      return { ...stored, status: 'paid', billNo: 'B-7', payments: args.payments };
    default:
      return null;
  }
}

beforeEach(() => {
  calls = [];
  navigated = [];
  stored = order();
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const command = decodeURIComponent(url.slice('/ipc/'.length));
      const args = JSON.parse(new TextDecoder().decode(init.body as Uint8Array));
      calls.push({ command, args });
      return json(answer(command, args));
    }),
  );
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.unstubAllGlobals();
});

async function open(view: View) {
  const guards: GuardHolder = { guard: null, shellShown: true };
  const navigation = {
    navigate: async (next: View) => {
      if (await mayLeave(guards)) navigated.push(next);
    },
    lockScreen: () => {},
  };
  await act(async () => {
    root.render(
      <ToastProvider>
        <SettingsProvider>
          <LanguageProvider>
            <SessionContext.Provider value={session}>
              <EventHubProvider>
                <GuardContext.Provider value={guards}>
                  <NavigationContext.Provider value={navigation}>
                    <BillingScreen view={view} />
                  </NavigationContext.Provider>
                </GuardContext.Provider>
              </EventHubProvider>
            </SessionContext.Provider>
          </LanguageProvider>
        </SettingsProvider>
      </ToastProvider>,
    );
  });
  await settle();
}

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
const sent = (command: string) => calls.filter((call) => call.command === command);
const press = async (key: string) => {
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key, code: key, bubbles: true, cancelable: true }));
  });
  await settle();
};
const cartNames = () => [...container.querySelectorAll('.cart-name')].map((el) => el.textContent);
const toasts = () => [...document.querySelectorAll('.toast')].map((el) => el.textContent);

describe('billing screen', () => {
  it('settles a printed, unchanged bill without printing; a changed one is saved, printed and opens the drawer', async () => {
    stored = order({ status: 'printed', billNo: 'B-7' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    expect(cartNames()).toEqual(['Paneer Tikka']);
    await press('F4');
    expect(sent('save_order')).toHaveLength(0);
    expect(sent('settle_order')[0].args).toMatchObject({ orderId: 12, kind: 'paid', payments: [{ mode: 'cash', amount: 20000 }] });
    expect(sent('print_escpos')).toHaveLength(0);
    expect(navigated).toEqual([{ page: 'floor' }]);

    act(() => root.unmount());
    root = createRoot(container);
    calls = [];
    navigated = [];
    stored = order({ status: 'printed', billNo: 'B-7' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await act(async () => container.querySelector<HTMLButtonElement>('.cart-line button[aria-label="+"]')!.click());
    await press('F4');
    expect(sent('save_order')).toHaveLength(1);
    expect(sent('settle_order')[0].args).toMatchObject({ payments: [{ mode: 'cash', amount: 30000 }] });
    expect(sent('print_escpos')[0].args).toMatchObject({ host: '10.0.0.5', openDrawer: true });
    expect(toasts()).toContain('Bill B-7 settled');
  });

  it('keeps an unsaved new line when a waiter changes the order, and names the waiter', async () => {
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    const search = container.querySelector<HTMLInputElement>('[data-search]')!;
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setValue.call(search, 'ls');
      search.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => {
      search.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    });
    expect(cartNames()).toEqual(['Paneer Tikka', 'Lassi']);

    stored = order({ items: [line(1, 'Paneer Tikka', 2), line(2, 'Naan', 3)], waiterName: 'Ravi' });
    await act(async () => window.__lumvaroEvent!('data-changed'));
    await settle();
    expect(cartNames()).toEqual(['Paneer Tikka', 'Naan', 'Lassi']);
    expect(toasts()).toContain('Table 5 updated by Ravi');
  });

  it('leaves without saving when nothing on the bill changed', async () => {
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await act(async () => container.querySelector<HTMLButtonElement>('.menu-top button')?.click());
    await settle();
    expect(sent('save_order')).toHaveLength(0);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it('opens the drawer only for cash actually taken', () => {
    expect(takesCash([{ mode: 'cash', amount: 0 }, { mode: 'upi', amount: 50000 }])).toBe(false);
    expect(takesCash([{ mode: 'loyalty', amount: 1000 }, { mode: 'cash', amount: 4000 }])).toBe(true);
  });
});
