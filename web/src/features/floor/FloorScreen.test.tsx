// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { LanguageProvider } from '../../shared/i18n/language';
import { NavigationContext, type View } from '../../shared/navigation';
import type { TableStatus } from '../../shared/orders';
import { SettingsProvider } from '../../shared/settings';
import { ToastProvider } from '../../shared/ui/toast';
import { FloorScreen } from './FloorScreen';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function table(id: number, name: string, more: Partial<TableStatus> = {}): TableStatus {
  return {
    id,
    areaId: 1,
    name,
    seats: 4,
    orderId: null,
    status: null,
    total: 0,
    startedAt: null,
    pendingKot: false,
    orderCount: 0,
    reservation: null,
    waiterName: null,
    ...more,
  };
}

// Table "1" was split into two bills: the program sums both totals and names the lower order.
const splitTable = table(1, '1', { orderId: 11, status: 'running', total: 125050, orderCount: 2, startedAt: '2025-03-01 12:00:00' });
const floor = [splitTable, table(2, '10'), table(3, '11')];

let tableAnswers: Array<Promise<TableStatus[]>> = [];
let navigate: ReturnType<typeof vi.fn<(view: View) => void>>;
let root: Root;
let container: HTMLElement;

const json = (value: unknown) => new Response(JSON.stringify(value), { status: 200, headers: { 'content-type': 'application/json' } });

beforeEach(() => {
  tableAnswers = [];
  navigate = vi.fn<(view: View) => void>();
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      const command = decodeURIComponent(url.slice('/ipc/'.length));
      if (command === 'get_settings') return json({ kot_enabled: '1', captain_enabled: '0' });
      if (command === 'list_areas') return json([{ id: 1, name: 'Ground', sort: 0, markupType: 'flat', markupValue: 0 }]);
      if (command === 'open_orders') return json([]);
      if (command === 'table_status') return json(await (tableAnswers.shift() ?? Promise.resolve(floor)));
      return json([]);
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

async function mount() {
  await act(async () => {
    root.render(
      <ToastProvider>
        <SettingsProvider>
          <LanguageProvider>
            <EventHubProvider>
              <NavigationContext.Provider value={{ navigate, lockScreen: () => {} }}>
                <FloorScreen />
              </NavigationContext.Provider>
            </EventHubProvider>
          </LanguageProvider>
        </SettingsProvider>
      </ToastProvider>,
    );
  });
}

const tiles = () => [...container.querySelectorAll<HTMLElement>('[data-tile]')];
const tileNamed = (name: string) => tiles().find((tile) => tile.querySelector('.table-tile-name')?.textContent === name);

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('floor screen', () => {
  it('a split table shows its two bills with the summed total and opens its first order', async () => {
    await mount();
    const tile = tileNamed('1')!;
    expect(tile.textContent).toContain('2 bills');
    expect(tile.textContent).toContain('₹1,250.50');
    expect(tile.getAttribute('title')).toBe('1 · Running');
    expect(container.querySelector('.floor-occupancy')?.textContent).toContain('1 of 3 tables occupied');
    act(() => tile.click());
    expect(navigate).toHaveBeenCalledWith({ page: 'billing', tableId: 1, tableName: '1', orderId: 11 });
  });

  it('typing "1" and Enter opens table "1", not "10" or "11"', async () => {
    await mount();
    for (const key of ['1', 'Enter']) act(() => window.dispatchEvent(new KeyboardEvent('keydown', { key })));
    expect(navigate).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith({ page: 'billing', tableId: 1, tableName: '1', orderId: 11 });
  });

  it('an older answer arriving after a newer one does not bring back the old tables', async () => {
    const first = deferred<TableStatus[]>();
    const second = deferred<TableStatus[]>();
    tableAnswers = [first.promise, second.promise];
    await mount();
    // The bill of table "1" was settled meanwhile; the Refresh load learns it first.
    await act(async () => container.querySelector<HTMLElement>('[title="Refresh"]')!.click());
    await act(async () => second.resolve([table(1, '1'), table(2, '10'), table(3, '11')]));
    expect(tileNamed('1')?.getAttribute('title')).toBe('1 · Available');
    await act(async () => first.resolve(floor));
    expect(tileNamed('1')?.getAttribute('title')).toBe('1 · Available');
    expect(tiles()).toHaveLength(3);
  });

  it('the calculator opens from the toolbar and takes the keyboard; Esc closes it', async () => {
    await mount();
    act(() => container.querySelector<HTMLElement>('[title="Calculator"]')!.click());
    const press = (key: string) =>
      act(() => {
        const target = document.activeElement ?? document.body;
        target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      });
    for (const key of ['2', '0', '0', '+', '1', '0', '%']) press(key);
    expect(document.querySelector('.calc-upper')?.textContent).toBe('200 + 10%');
    press('Enter');
    expect(document.querySelector('.calc-main')?.textContent).toBe('220');
    // Typing in the calculator is not table-number typing.
    expect(navigate).not.toHaveBeenCalled();
    press('Escape');
    expect(document.querySelector('[data-modal]')).toBeNull();
  });
});
