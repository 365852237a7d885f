// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeItem } from './fixtures';
import {
  buildMenuPayload,
  cardNameSizePt,
  kMenuAddressRefused,
  kMenuNeedsKey,
  menuChanged,
  menuHash,
  printTableCard,
  publishMenu,
  schedulePublish,
  tableCard,
} from './qrmenu';
import type { Category, Item } from './records';

const kHour = 3_600_000;
const kUrl = 'https://menu.example/m/green-leaf';
const category = (id: number, name: string, sort: number, active = true): Category => ({ id, name, sort, active, printerId: null });

/** The program's settings and menu, and the online service, behind one fake fetch. */
let stored: Record<string, string>;
let categories: Category[];
let items: Item[];
let published: unknown[];
let commands: string[];
let serviceAnswer: () => Response;

beforeEach(() => {
  stored = { account_key: ' key-7731 ', service_url: 'https://svc.example.in', menu_enabled: '1', restaurant_name: 'Green Leaf' };
  categories = [category(1, 'Starters', 0)];
  items = [makeItem(1, 'Paneer Tikka', 'PT', { categoryId: 1, price: 22000 })];
  published = [];
  commands = [];
  serviceAnswer = () => new Response(JSON.stringify({ url: kUrl }), { status: 200 });
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      if (url.startsWith('/ipc/')) {
        const command = url.slice('/ipc/'.length);
        commands.push(command);
        const args = init.body ? JSON.parse(new TextDecoder().decode(init.body as Uint8Array)) : {};
        let answer: unknown = null;
        if (command === 'get_settings') answer = { ...stored };
        if (command === 'save_settings') Object.assign(stored, args.settings);
        if (command === 'list_categories') answer = categories;
        if (command === 'list_items') answer = items;
        return new Response(JSON.stringify(answer), { status: 200, headers: { 'content-type': 'application/json' } });
      }
      published.push({ url, body: JSON.parse(String(init.body)) });
      return serviceAnswer();
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('menuHash', () => {
  it.each([
    ['', 'ztntfp'],
    ['abc', '7aigaz'],
    // Whole UTF-16 units, not UTF-8 bytes (those would give 8htmm9 and ml2cfx).
    ['é', 'tz86ys'],
    ['म', 'bxgc1d'],
  ])('of %j is %s', (text, hash) => {
    expect(menuHash(text)).toBe(hash);
  });
});

describe('the menu payload', () => {
  it('writes its keys in one fixed order, whatever order the settings come in', () => {
    const settings = { gst_enabled: '0', gstin: 'G', fssai: 'F', menu_instagram: 'I', review_url: 'R', menu_map_url: 'M', menu_hours: 'H', phone: 'P', address: 'A', menu_about: 'B', restaurant_name: 'N' };
    const payload = buildMenuPayload(settings, [category(1, 'Starters', 0)], [makeItem(1, 'Soup', 'S', { categoryId: 1 })]);
    expect(JSON.stringify(payload.info)).toBe(
      '{"name":"N","about":"B","address":"A","phone":"P","hours":"H","mapUrl":"M","reviewUrl":"R","instagram":"I","fssai":"F","gstin":"G","gst":false}',
    );
    expect(Object.keys(payload)).toEqual(['info', 'categories']);
    expect(JSON.stringify(payload.categories[0].items[0])).toBe(
      '{"name":"Soup","price":10000,"veg":true,"available":true,"special":false,"variants":[]}',
    );
    expect(buildMenuPayload({}, [], []).info).toMatchObject({ name: '', gst: true });
  });

  it('orders categories, items and variants by sort, keeps listed order on ties, and leaves hidden categories out', () => {
    const cats = [category(1, 'Mains', 2), category(2, 'Hidden', 0, false), category(3, 'Starters', 1), category(4, 'Drinks', 1)];
    const list = [
      makeItem(1, 'Dal', 'D', { categoryId: 1, sort: 1 }),
      makeItem(2, 'Rice', 'R', { categoryId: 1, sort: 0, available: false }),
      makeItem(3, 'Naan', 'N', { categoryId: 1, sort: 1, isSpecial: true }),
      makeItem(4, 'Secret', 'X', { categoryId: 2 }),
      makeItem(5, 'Lassi', 'L', {
        categoryId: 4,
        variants: [
          { id: 1, name: 'Large', price: 9000, sort: 2, available: true },
          { id: 2, name: 'Small', price: 6000, sort: 1, available: 0 },
        ],
      }),
    ];
    const payload = buildMenuPayload({}, cats, list);
    expect(payload.categories.map((c) => [c.name, c.items.map((i) => i.name)])).toEqual([
      ['Starters', []],
      ['Drinks', ['Lassi']],
      ['Mains', ['Rice', 'Dal', 'Naan']],
    ]);
    const mains = payload.categories[2].items;
    expect(mains[0].available).toBe(false);
    expect(mains[2].special).toBe(true);
    expect(payload.categories[1].items[0].variants).toEqual([
      { name: 'Small', price: 6000, available: false },
      { name: 'Large', price: 9000, available: true },
    ]);
  });
});

describe('publishing', () => {
  const t0 = Date.parse('2026-12-15T06:00:00Z');

  it('sends an unchanged menu once a day, and a changed one at once', async () => {
    let now = t0;
    const clock = () => now;
    expect(await publishMenu({ ...stored }, false, clock)).toBe(kUrl);
    now += 2 * kHour;
    await publishMenu({ ...stored }, false, clock);
    expect(published).toHaveLength(1);
    expect(stored).toMatchObject({ menu_url: kUrl, menu_published_at: new Date(t0).toISOString(), menu_error: '' });

    now += 25 * kHour;
    await publishMenu({ ...stored }, false, clock);
    expect(published).toHaveLength(2);

    now += kHour;
    items = [{ ...items[0], price: 24000 }];
    await publishMenu({ ...stored }, false, clock);
    expect(published).toHaveLength(3);
    expect(published[2]).toMatchObject({
      url: 'https://svc.example.in/api/menu/publish',
      body: { key: 'key-7731', menu: { categories: [{ items: [{ price: 24000 }] }] } },
    });
  });

  it('tells the menu screen when the published copy is behind', async () => {
    expect(await menuChanged({ ...stored })).toBe(false);
    await publishMenu({ ...stored }, true);
    expect(await menuChanged({ ...stored })).toBe(false);
    items = [{ ...items[0], name: 'Paneer Tikka (6 pcs)' }];
    expect(await menuChanged({ ...stored })).toBe(true);
    expect(await menuChanged({ ...stored, menu_enabled: '0' })).toBe(false);
  });

  it('refuses a menu address that is not https, and stores nothing', async () => {
    serviceAnswer = () => new Response(JSON.stringify({ url: 'http://menu.example/m/green-leaf' }), { status: 200 });
    await expect(publishMenu({ ...stored }, true)).rejects.toThrow(kMenuAddressRefused);
    serviceAnswer = () => new Response(JSON.stringify({ url: 'javascript:alert(1)' }), { status: 200 });
    await expect(publishMenu({ ...stored }, true)).rejects.toThrow(kMenuAddressRefused);
    expect(commands).not.toContain('save_settings');
  });

  it('sends nothing without an account key, forced or automatic', async () => {
    stored.account_key = '   ';
    await expect(publishMenu({ ...stored }, true)).rejects.toThrow(kMenuNeedsKey);
    vi.useFakeTimers();
    schedulePublish(1000);
    await vi.advanceTimersByTimeAsync(5000);
    expect(published).toEqual([]);
    expect(stored.menu_error).toBeUndefined();
  });
});

describe('the automatic publication', () => {
  it('publishes once, 15 seconds after the last of a burst of calls', async () => {
    vi.useFakeTimers();
    for (let i = 0; i < 10; i++) {
      schedulePublish();
      await vi.advanceTimersByTimeAsync(1500);
    }
    // The last call came 1.5 s ago: nothing yet until 15 s after it.
    await vi.advanceTimersByTimeAsync(13_000);
    expect(published).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(600);
    expect(published).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(published).toHaveLength(1);
  });

  it('keeps the failure text for the QR menu tab', async () => {
    vi.useFakeTimers();
    serviceAnswer = () => new Response(JSON.stringify({ error: 'Account suspended.' }), { status: 403 });
    schedulePublish(3000);
    await vi.advanceTimersByTimeAsync(3100);
    expect(stored.menu_error).toBe('Account suspended.');
    expect(stored.menu_url).toBeUndefined();
  });
});

describe('the table card', () => {
  it.each([
    ['Green Leaf', 26],
    ['Fifteen Letters', 23],
    ['Twenty One Characters', 20],
    ['Twenty-Nine Characters, Long!', 17],
  ] as const)('%j is printed in %i pt', (name, size) => {
    expect(cardNameSizePt(name)).toBe(size);
    expect(tableCard(name, kUrl, 'data:,', 'Scan').querySelector<HTMLElement>('.menu-card-name')!.style.fontSize).toBe(`${size}pt`);
  });

  it('puts the name in as text and prints the card as a whole sheet', async () => {
    const print = vi.fn();
    vi.stubGlobal('print', print);
    await printTableCard({ menu_url: kUrl, restaurant_name: '<img src=x onerror=alert(1)>' }, 'Scan to see our menu');
    const root = document.getElementById('print-root')!;
    expect(root.className).toBe('sheet');
    expect(root.querySelector('.menu-card-name')!.textContent).toBe('<img src=x onerror=alert(1)>');
    expect(root.querySelectorAll('img')).toHaveLength(1);
    expect(root.querySelector('img')!.src).toMatch(/^data:image\/png;base64,/);
    expect(root.textContent).toContain(kUrl);
    expect(print).toHaveBeenCalledTimes(1);
  });

  it('prints nothing before the menu has an address', async () => {
    const print = vi.fn();
    vi.stubGlobal('print', print);
    await printTableCard({ restaurant_name: 'Green Leaf' });
    expect(print).not.toHaveBeenCalled();
  });
});
